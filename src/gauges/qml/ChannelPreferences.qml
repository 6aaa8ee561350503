pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Velmor.Uix.Impl as UI
import Velmor.Gauges.Impl as T

// The Customize Channel dialog's content: a 40 high tab bar over the current page, 10 padding;
// only the bar switches pages.
T.ChannelPreferences {
    id: prefs

    content_area: area

    Rectangle {
        id: bar
        objectName: "tab_bar"
        x: 10
        y: 10
        width: prefs.width - 20
        height: 40
        color: UI.Colors.dark_background
        Row {
            height: parent.height
            Repeater {
                model: prefs.tab_titles
                delegate: AbstractButton {
                    id: tab
                    required property string modelData
                    required property int index
                    objectName: "tab_label"
                    height: bar.height
                    width: Math.min(Math.max(100, tab.implicitContentWidth + 24), bar.width / 2)
                    onClicked: prefs.current_index = tab.index
                    contentItem: Text {
                        text: tab.modelData
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: tab.index === prefs.current_index ? "white" : Qt.rgba(1, 1, 1, 0.6)
                        font.family: UI.Fonts.light_family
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
                            visible: tab.index === prefs.current_index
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
        width: prefs.width - 20
        height: prefs.height - y - 10
        clip: true
    }
}
