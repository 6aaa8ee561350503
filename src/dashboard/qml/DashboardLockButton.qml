import QtQuick
import Velmor.Uix.Impl as T

// The lock of the current page: the closed or open lock over a filled disc, red while locked
// and green while unlocked (LOCKED_COLOR, UNLOCKED_COLOR), both at the button's fading alpha (0 until first brightened).
T.FadeableWidget {
    id: control

    property bool locked: false
    readonly property color locked_color: "#c0392b"
    readonly property color unlocked_color: "#27ae60"
    readonly property color disc_color: locked ? locked_color : unlocked_color

    implicitWidth: 25
    implicitHeight: 25
    faded_alpha: 0
    fade_color: Qt.rgba(1, 1, 1, 0)

    Rectangle {
        objectName: "lock_disc"
        anchors.fill: parent
        radius: Math.min(width, height) / 2
        color: Qt.rgba(control.disc_color.r, control.disc_color.g, control.disc_color.b, control.current_alpha)
    }
    Text {
        objectName: "lock_glyph"
        anchors.fill: parent
        text: T.Fonts.fa(control.locked ? "lock" : "lock-open")
        font.family: T.Fonts.icon_family
        font.pixelSize: Math.max(1, control.height / 2)
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: Qt.rgba(1, 1, 1, control.current_alpha)
    }
}
