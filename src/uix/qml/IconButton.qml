import QtQuick
import Velmor.Uix.Impl as T

// A glyph of the icon font as a button (text: Fonts.fa(name)): the glyph is as large as the
// button is high, white at 0.8, or 0.2 while disabled. Its colour is the fade colour, so fade()
// and brighten() run its alpha.
T.FadeableWidget {
    id: control

    property string text
    property alias color: control.fade_color
    // A rim around the glyph (none while transparent): it keeps a glyph of a dark colour
    // readable on a dark background.
    property color outline_color: "transparent"

    implicitWidth: 40
    implicitHeight: 40
    fade_color: Qt.rgba(1, 1, 1, 0.8)

    Text {
        objectName: "glyph"
        anchors.fill: parent
        textFormat: Text.PlainText
        text: control.text
        color: control.enabled ? control.fade_color : Qt.rgba(1, 1, 1, 0.2)
        style: control.outline_color.a > 0 ? Text.Outline : Text.Normal
        styleColor: control.outline_color
        font.family: T.Fonts.icon_family
        font.pixelSize: Math.max(1, control.height)
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
