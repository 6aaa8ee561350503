import QtQuick
import Velmor.Uix.Impl as T

// An area whose children are placed by their anchors; it ripples under a touch and reports
// press and release.
T.BetterButtonBehavior {
    id: control

    implicitWidth: 100
    implicitHeight: 40

    onOn_press: ripple.start()
    onPressedChanged: if (!control.pressed) ripple.fade()

    TouchRipple {
        id: ripple
        anchors.fill: parent
        z: 1
        clip_radius: 0
        fade_from: 0.1
        fade_to: 0.2
    }
}
