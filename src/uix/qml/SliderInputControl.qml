import QtQuick
import QtQuick.Layouts
import Velmor.Uix.Impl as T

// A label, a slider and a number field in a row, sharing one value.
T.SliderInputControl {
    id: control

    readonly property real room: Math.max(0, control.width - 10)
    function share(i) {
        const s = control.size_hints_x.length > i ? control.size_hints_x[i] : null
        return s === null || s === undefined ? -1 : Number(s)
    }

    implicitWidth: 400
    implicitHeight: 40
    field: numberField

    RowLayout {
        anchors.fill: parent
        spacing: 5

        Text {
            objectName: "slider_input_label"
            Layout.preferredWidth: control.share(0) < 0 ? implicitWidth : control.room * control.share(0)
            Layout.fillHeight: true
            text: control.text
            textFormat: Text.PlainText
            color: "#dedede"
            font.pixelSize: 15
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
        }
        BetterMDSlider {
            objectName: "slider_input_slider"
            Layout.preferredWidth: control.share(1) < 0 ? implicitWidth : control.room * control.share(1)
            Layout.fillHeight: true
            min: control.min_value
            max: control.max_value
            step: control.slider_step
            // Clamped by the binding itself: the slider's own clamp would replace the binding,
            // and the thumb would stay put when the value or the range moves later.
            value: Math.max(Math.min(control.min_value, control.max_value), Math.min(control.max_value, control.shown_value))
            onMoved: (v) => control.slider_moved(v)
        }
        BoundedNumericTextField {
            id: numberField
            objectName: "slider_input_field"
            Layout.preferredWidth: control.share(2) < 0 ? 50 : control.room * control.share(2)
            Layout.preferredHeight: 28
            Layout.alignment: Qt.AlignVCenter
            font_size: 14
        }
    }
}
