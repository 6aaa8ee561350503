pragma ComponentBehavior: Bound
import QtQuick
import Velmor.Gauges.Impl as T
import Velmor.Uix.Impl as U

// The thermal image: a translucent black background, the lap views side by side (each its
// picture stretched over it, a message in its middle and its title at the bottom), and at the
// right edge the heat legend of the range, invisible while the scale is off.
T.ThermalImageGauge {
    id: gauge

    implicitWidth: 400
    implicitHeight: 300

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.5)
    }
    Row {
        anchors.fill: parent
        Repeater {
            model: gauge.views
            Item {
                id: view
                required property T.ThermalImageView modelData
                width: gauge.width / Math.max(1, gauge.views.length)
                height: gauge.height
                U.PixelFrameItem {
                    objectName: "picture"
                    anchors.fill: parent
                    frame: view.modelData.frame
                }
                Text {
                    objectName: "message"
                    anchors.centerIn: parent
                    width: parent.width
                    height: parent.height
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    wrapMode: Text.WordWrap
                    textFormat: Text.PlainText
                    font.pixelSize: Math.max(1, Math.min(30, 0.8 * height))
                    color: gauge.message_color
                    text: view.modelData.message
                }
                Text {
                    objectName: "title"
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 30
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    textFormat: Text.PlainText
                    color: "white"
                    style: Text.Outline
                    styleColor: "black"
                    text: view.modelData.title
                }
            }
        }
    }
    Row {
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: 180
        height: 100
        opacity: gauge.show_thermal_scale ? 1 : 0
        HeatLegend {
            objectName: "legend"
            width: 150
            height: parent.height
            disabled: !gauge.show_thermal_scale
            min_value: gauge.min_value
            max_value: gauge.max_value
        }
        Item { width: 30; height: parent.height }
    }
}
