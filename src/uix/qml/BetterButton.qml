import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velmor.Uix.Impl as T

// The push button in the application's regular face, its text at 0.35 of its height; tag holds
// whatever the caller wants to find on it again. Like every button of the family it dispatches
// on_press when pressed and on_release when released over it.
Button {
    id: control

    property var tag

    signal on_press()
    signal on_release()

    implicitHeight: 48
    font.family: T.Fonts.regular_family
    font.pixelSize: Math.max(1, Math.round(height * 0.35))
    font.capitalization: Font.MixedCase

    // Plain text: a caller's text (a record's name) is never read as markup.
    contentItem: Text {
        text: control.text
        font: control.font
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        color: !control.enabled ? control.Material.hintTextColor
               : control.flat && control.highlighted ? control.Material.accentColor
               : control.highlighted ? control.Material.primaryHighlightedTextColor : control.Material.foreground
    }

    onPressed: control.on_press()
    onClicked: control.on_release()
}
