import QtQuick
import Velmor.Uix.Impl as T

// A material icon and a one-line label side by side, with a ripple twice the larger side:
// the rows of the dropdown menus.
T.BetterButtonBehavior {
    id: control

    property string icon
    property string label_text
    // Space kept free on the left and the right (the dropdown rows give it).
    property real padding: 0

    implicitHeight: 40
    // The glyph and the label's whole width with the padding (a menu widens to its widest row).
    implicitWidth: padding * 2 + glyph.implicitWidth + row.spacing + label.implicitWidth

    onOn_press: ripple.start()
    onEnabledChanged: if (!enabled) ripple.fade()

    TouchRipple {
        id: ripple
        anchors.fill: parent
        scale_factor: 2
        clip_radius: Math.min(20, Math.min(width, height) / 2)
    }

    Row {
        id: row
        anchors.fill: parent
        leftPadding: control.padding
        rightPadding: control.padding
        spacing: 15

        Text {
            id: glyph
            objectName: "glyph"
            anchors.verticalCenter: parent.verticalCenter
            text: T.Fonts.md(control.icon)
            color: "white"
            font.family: T.Fonts.material_family
            font.pixelSize: 25
        }
        Text {
            id: label
            objectName: "label"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, row.width - x - row.rightPadding)
            text: control.label_text
            textFormat: Text.PlainText
            color: "white"
            font.family: T.Fonts.regular_family
            font.pixelSize: 17
            maximumLineCount: 1
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignLeft
        }
    }
}
