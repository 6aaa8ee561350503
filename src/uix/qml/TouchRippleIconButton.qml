import QtQuick
import Velmor.Uix.Impl as T

// A material icon (by name; the empty "blank" glyph for a name the table lacks) as a round
// button whose touch starts a ripple from its centre.
T.BetterButtonBehavior {
    id: control

    property string icon
    property color disabled_color: Qt.rgba(0.5, 0.5, 0.5, 1)
    property real glyph_size: 24
    // The ripple: grows to the larger side times ripple_scale while its alpha goes from
    // ripple_fade_from to ripple_fade_to, then fades out.
    property real ripple_scale: 1
    property real ripple_fade_from: 0.3
    property real ripple_fade_to: 0.5
    property int ripple_in_ms: 300
    property int ripple_out_ms: 500
    // Whole-button clipping rounds each corner by this much; a round button clips to its circle.
    property real ripple_clip_radius: 20
    readonly property alias ripple: ripple

    implicitWidth: 40
    implicitHeight: 40

    onOn_press: ripple.start()
    onEnabledChanged: if (!enabled) ripple.fade()

    Text {
        objectName: "glyph"
        anchors.fill: parent
        text: T.Fonts.md(control.icon)
        color: control.enabled ? "white" : control.disabled_color
        font.family: T.Fonts.material_family
        font.pixelSize: control.glyph_size
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    TouchRipple {
        id: ripple
        anchors.fill: parent
        scale_factor: control.ripple_scale
        fade_from: control.ripple_fade_from
        fade_to: control.ripple_fade_to
        in_ms: control.ripple_in_ms
        out_ms: control.ripple_out_ms
        clip_radius: Math.min(control.ripple_clip_radius, Math.min(width, height) / 2)
    }
}
