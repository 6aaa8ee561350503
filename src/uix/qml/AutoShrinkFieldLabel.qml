import QtQuick
import Velmor.Uix.Impl as T

// A label in the regular face that draws smaller, around its centre, when its text is wider than
// the label (by label width / text width), and at full size otherwise.
Text {
    id: label

    readonly property real text_width: Math.max(1, label.implicitWidth)
    readonly property real shrink: label.text_width > label.width && label.width > 0 ? label.width / label.text_width : 1

    font.family: T.Fonts.regular_family
    font.pixelSize: 15
    color: "#dedede"
    textFormat: Text.PlainText
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    transformOrigin: Item.Center
    scale: label.shrink > 0 ? label.shrink : 1
}
