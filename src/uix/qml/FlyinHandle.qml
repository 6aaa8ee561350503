import QtQuick
import Velmor.Uix.Impl as T

// The fly-in panel's handle: the strip at the panel's left that stays in view; its release
// toggles the panel, and the owner's handle widget sits centred in it.
T.BetterButtonBehavior {
    id: handle

    Rectangle {
        anchors.centerIn: parent
        width: 4
        height: Math.min(48, parent.height / 3)
        radius: 2
        color: Qt.rgba(1, 1, 1, handle.held ? 0.6 : 0.3)
    }
}
