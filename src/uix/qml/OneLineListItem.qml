import QtQuick
import Velmor.Uix.Impl as T

// The one-line list row: a text on the row's left with a ripple on press.
T.BetterButtonBehavior {
    id: control

    property string text
    property color text_color: T.Colors.foreground
    // Space before the text.
    property real text_left: 16

    implicitHeight: 48
    // The text's whole width with its margins (a menu widens to its widest row).
    implicitWidth: text_left + rowText.implicitWidth + 16

    onOn_press: ripple.start()
    onOn_release: ripple.fade()
    onEnabledChanged: if (!enabled) ripple.fade()

    TouchRipple {
        id: ripple
        anchors.fill: parent
        clip_radius: 0
        scale_factor: 2
    }

    Text {
        id: rowText
        objectName: "row_text"
        anchors.verticalCenter: parent.verticalCenter
        x: control.text_left
        width: control.width - x - 16
        text: control.text
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: control.enabled ? control.text_color : Qt.rgba(1, 1, 1, 0.38)
        font.pixelSize: 16
    }
}
