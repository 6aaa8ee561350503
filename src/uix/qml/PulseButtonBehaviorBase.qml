import QtQuick
import Velmor.Uix.Impl as T

// The pulsing press: a press shrinks the drawing to a quarter and grows it back (75 ms each
// way) around the centre; the release comes no sooner than 0.2 s after the press, once the
// pulse is over. What is declared inside is drawn scaled; the touch area stays whole.
T.BetterButtonBehavior {
    id: control

    property real _scale: 1
    default property alias content: body.data

    min_state_time: 0.2
    onOn_press: pulse.restart()

    SequentialAnimation {
        id: pulse
        NumberAnimation { target: control; property: "_scale"; to: 0.25; duration: 75 }
        NumberAnimation { target: control; property: "_scale"; to: 1; duration: 75 }
    }

    Item {
        id: body
        objectName: "body"
        anchors.fill: parent
        scale: control._scale
    }
}
