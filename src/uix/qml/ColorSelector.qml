import QtQuick
import Velmor.Uix.Impl as T

// The colour row: its text on the left, a 35 dp colour disc at its right end, crossed in red
// when the colour is fully transparent, grey while the row is disabled.
T.ColorSelector {
    id: control

    implicitHeight: 45

    FieldLabel {
        anchors.fill: parent
        anchors.rightMargin: 45
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: Text.AlignLeft
        text: control.text
        opacity: control.enabled ? 1 : 0.5
    }

    Rectangle {
        id: disc
        objectName: "selector_disc"
        readonly property bool transparent: control.selected_color.a === 0
        x: control.width - 45
        y: control.height - 5 - height
        width: 35
        height: 35
        radius: 17.5
        color: control.enabled ? control.selected_color : Qt.rgba(0, 0, 0, 0.5)
        border.width: transparent ? 2 : 0
        border.color: "red"

        Rectangle {
            objectName: "transparent_cross"
            visible: disc.transparent
            anchors.centerIn: parent
            width: 25 * Math.SQRT2
            height: 2
            rotation: -45
            color: "red"
        }
    }
}
