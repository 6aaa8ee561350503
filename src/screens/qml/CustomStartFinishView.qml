import QtQuick
import QtQuick.Controls
import Velmor.Uix as U
import Velmor.Screens.Impl as T

// The "Custom Start/Finish" tab: the log's trace, a start/finish point on it and, switched on,
// a separate finish point, each picked with a slider over the trace's points.
T.CustomStartFinishView {
    id: tab

    track_view: drawing

    U.RaceTrackView {
        id: drawing
        objectName: "trace_view"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: controls.top
    }
    Column {
        id: controls
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 100

        Row {
            width: controls.width
            height: 50
            Label {
                width: 100
                height: parent.height
                horizontalAlignment: Text.AlignRight
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: 14
                textFormat: Text.PlainText
                text: tab.separate_finish ? "Start" : "Start/Finish"
            }
            Slider {
                objectName: "start_slider"
                width: parent.width - 100
                height: parent.height
                from: 0
                to: Math.max(0, tab.point_count - 1)
                stepSize: 1
                enabled: tab.initialized
                onMoved: tab.move_start_slider(value)
            }
        }
        Row {
            width: controls.width
            height: 50
            Item {
                width: 100
                height: parent.height
                CheckBox {
                    objectName: "separate_finish"
                    width: 40
                    height: 40
                    anchors.verticalCenter: parent.verticalCenter
                    checked: tab.separate_finish
                    onToggled: tab.separate_finish = checked
                }
                Label {
                    anchors.right: parent.right
                    height: parent.height
                    verticalAlignment: Text.AlignVCenter
                    font.pixelSize: 14
                    text: "Finish"
                }
            }
            Item {
                width: parent.width - 100
                height: parent.height
                clip: true
                Slider {
                    objectName: "finish_slider"
                    width: parent.width
                    height: parent.height
                    y: tab.separate_finish ? 0 : parent.height
                    visible: y < parent.height
                    from: 0
                    to: Math.max(0, tab.point_count - 1)
                    stepSize: 1
                    enabled: tab.initialized && tab.separate_finish
                    onMoved: tab.move_finish_slider(value)
                    Behavior on y { NumberAnimation { duration: 200; easing.type: Easing.OutQuad } }
                }
            }
        }
    }
}
