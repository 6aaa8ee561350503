import QtQuick
import Velmor.Uix.Impl as T

// A tile with a glyph of the icon font over its title.
T.FadeableWidget {
    id: control

    property real title_font_size: 30
    property color tile_color: Qt.rgba(0.5, 0.5, 0.5, 0.8)
    property color icon_color: Qt.rgba(1, 1, 1, 0.8)
    property color title_color: Qt.rgba(1, 1, 1, 0.8)
    property string icon
    property string title

    implicitWidth: 100
    implicitHeight: 100

    RoundedRect {
        anchors.fill: parent
        rect_color: control.tile_color

        Text {
            objectName: "icon"
            width: parent.width
            height: parent.height * 0.7
            textFormat: Text.PlainText
            text: control.icon
            color: control.icon_color
            font.family: T.Fonts.icon_family
            font.pixelSize: Math.max(1, height * 0.7)
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        Text {
            objectName: "title"
            y: parent.height * 0.7
            width: parent.width
            height: parent.height * 0.3
            text: control.title
            textFormat: Text.PlainText
            color: control.title_color
            font.family: T.Fonts.regular_family
            font.pixelSize: control.title_font_size
            fontSizeMode: Text.VerticalFit
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
    }
}
