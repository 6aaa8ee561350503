import QtQuick
import QtQuick.Controls

// The material slider whose value stays where it is when its range changes, unless
// value_auto_adjust asks for it to be clamped into the new range.
Item {
    id: control

    property real min: 0
    property real max: 100
    property real value: 0
    property real step: 0
    property bool value_auto_adjust: false
    readonly property alias slider: slider
    // The user moved the slider to a value.
    signal moved(real value)

    implicitWidth: 200
    implicitHeight: 40

    function clamp_to_range() {
        if (control.value_auto_adjust)
            control.value = Math.max(Math.min(control.min, control.max), Math.min(control.max, control.value))
    }
    onMinChanged: control.clamp_to_range()
    onMaxChanged: control.clamp_to_range()

    Slider {
        id: slider
        objectName: "md_slider"
        anchors.fill: parent
        from: control.min
        to: control.max
        stepSize: control.step
        value: control.value
        onMoved: {
            control.value = slider.value
            control.moved(slider.value)
        }
    }
}
