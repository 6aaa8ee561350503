import QtQuick
import Velmor.Uix.Impl as T

// A section header of a settings panel.
Text {
    leftPadding: 12
    topPadding: 18
    bottomPadding: 6
    textFormat: Text.PlainText
    elide: Text.ElideRight
    color: T.Colors.accent
    font.pixelSize: 16
    font.bold: true
}
