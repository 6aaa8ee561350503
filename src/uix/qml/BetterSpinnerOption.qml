import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velmor.Uix.Impl as T

// An option row of BetterSpinner: its text in the regular face at half the row's height.
ItemDelegate {
    id: control
    font.family: T.Fonts.regular_family
    font.pixelSize: Math.max(1, Math.round(height * 0.5))

    // Plain text: a caller's text (a record's name) is never read as markup.
    contentItem: Text {
        text: control.text
        font: control.font
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        color: control.enabled ? control.Material.foreground : control.Material.hintTextColor
    }
}
