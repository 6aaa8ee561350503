import QtQuick
import Velmor.Uix.Impl as T

// A bold title with a rule after it: the rule starts 10 right of the text and runs for the
// parent's width less the label's width and 30.
Text {
    id: label

    property real separator_width: 2
    property color separator_color: Qt.rgba(1, 1, 1, 0.5)

    font.family: T.Fonts.family("bold")
    font.pixelSize: 16
    font.bold: true
    color: "white"
    textFormat: Text.PlainText
    width: implicitWidth
    height: implicitHeight

    Rectangle {
        objectName: "rule"
        x: label.width + 10
        width: Math.max(0, (label.parent ? label.parent.width : 0) - label.width - 30)
        height: label.separator_width
        y: label.height / 2 - height / 2 + (label.topPadding - label.bottomPadding) / 2
        color: label.separator_color
    }
}
