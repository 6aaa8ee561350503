pragma ComponentBehavior: Bound
import QtQuick
import Velmor.Uix.Impl as T

// The look of the small tab widget: a bar of titles with the indicator under the current one,
// and the pages below, which the C++ type slides.
T.TabLayout {
    id: control

    page_area: area

    Rectangle {
        id: bar
        objectName: "tablayout_bar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: control.tab_bar_height
        color: control.built_bar_background_color
        z: 1

        Row {
            anchors.fill: parent

            Repeater {
                id: titles
                model: control.titles
                delegate: Item {
                    required property string modelData
                    required property int index
                    objectName: "tablayout_title"
                    width: bar.width / Math.max(1, titles.count)
                    height: bar.height

                    Text {
                        anchors.centerIn: parent
                        text: parent.modelData
                        textFormat: Text.PlainText
                        font.pixelSize: 14
                        color: control.current_index === parent.index ? control.built_text_color_active
                                                                       : control.built_text_color_normal
                    }
                    MouseArea {
                        anchors.fill: parent
                        // A touch down switches and goes on to whatever lies below.
                        onPressed: function(mouse) {
                            control.switch_to_index(parent.index)
                            mouse.accepted = false
                        }
                    }
                }
            }
        }

        Rectangle {
            objectName: "tablayout_indicator"
            readonly property real cell: bar.width / Math.max(1, titles.count)
            visible: control.current_index >= 0
            x: Math.max(0, control.current_index) * cell
            width: cell
            height: control.indicator_height
            anchors.bottom: parent.bottom
            color: control.built_indicator_color
        }
    }

    Item {
        id: area
        objectName: "tablayout_pages"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        clip: true
    }
}
