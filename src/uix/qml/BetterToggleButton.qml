import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velmor.Uix.Impl as T

// The toggle button in the application's regular face, its text at 0.35 of its height.
Button {
    id: control
    implicitHeight: 48
    checkable: true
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
}
