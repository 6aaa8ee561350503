import QtQuick
import Velmor.Uix.Impl as T

// A plain colour rectangle that acts as a button.
T.BetterButtonBehavior {
    id: control

    property color color: "white"

    Rectangle {
        anchors.fill: parent
        color: control.color
    }
}
