import QtQuick
import Velmor.Uix.Impl as T

// A FieldLabel that ripples under a touch and reports press and release.
T.BetterButtonBehavior {
    id: control

    property alias text: label.text
    property alias weight: label.weight
    property alias color: label.color
    property alias font: label.font
    property alias horizontalAlignment: label.horizontalAlignment
    property alias verticalAlignment: label.verticalAlignment
    property alias elide: label.elide
    readonly property alias label: label

    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight

    onOn_press: ripple.start()
    onPressedChanged: if (!control.pressed) ripple.fade()

    TouchRipple {
        id: ripple
        anchors.fill: parent
        clip_radius: 0
        fade_from: 0.1
        fade_to: 0.2
    }
    FieldLabel {
        id: label
        objectName: "click_field_label_text"
        anchors.fill: parent
    }
}
