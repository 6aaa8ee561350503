import QtQuick
import Velmor.Uix.Impl as T

// A ready colour of the colour grid: a rounded square of its colour, shrunk to three quarters
// while it is held down.
T.BetterButtonBehavior {
    id: control

    property color color: "white"

    Rectangle {
        anchors.centerIn: parent
        width: control.width * (control.held ? 0.75 : 1)
        height: control.height * (control.held ? 0.75 : 1)
        radius: 8
        color: control.color
    }
}
