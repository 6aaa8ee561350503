pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Velmor.Uix.Impl as UI
import Velmor.Gauges.Impl as T

// The gauge editor: a 40 high tab bar over the current tab's content. Only the bar (and the
// editor itself) switch tabs; dragging the content never does.
T.GaugeEditorView {
    id: editor

    content_area: area

    Rectangle {
        id: bar
        objectName: "tab_bar"
        x: 10
        y: 10
        width: editor.width - 20
        height: 40
        color: UI.Colors.dark_background
        Row {
            height: parent.height
            Repeater {
                model: editor.tab_titles
                delegate: AbstractButton {
                    id: tab
                    required property string modelData
                    required property int index
                    objectName: "tab_label"
                    height: bar.height
                    width: Math.max(80, tab.implicitContentWidth + 24)
                    onClicked: editor.current_index = tab.index
                    contentItem: Text {
                        text: tab.modelData
                        textFormat: Text.PlainText
                        color: tab.index === editor.current_index ? "white" : Qt.rgba(1, 1, 1, 0.6)
                        font.family: UI.Fonts.regular_family
                        font.pixelSize: 15
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    background: Rectangle {
                        color: "transparent"
                        Rectangle {
                            anchors.bottom: parent.bottom
                            width: parent.width
                            height: 2
                            color: UI.Colors.accent
                            visible: tab.index === editor.current_index
                        }
                    }
                }
            }
        }
    }
    Item {
        id: area
        objectName: "tab_content"
        x: 10
        y: bar.y + bar.height
        width: editor.width - 20
        height: editor.height - y - 10
        clip: true
    }
}
