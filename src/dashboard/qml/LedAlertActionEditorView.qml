import QtQuick
import QtQuick.Controls
import Velmor.Gauges
import Velmor.Dashboard.Impl as T

// An LED action's editor: which LED, how fast it flashes and its colour, in rows 40 high at the
// left of the screen.
Item {
    id: editor

    property T.AlertActionForm form: null

    objectName: "led_action_editor"

    Column {
        x: 20
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(editor.width - 40, Math.max(300, editor.width * 0.6))
        spacing: 10
        FormRow {
            width: parent.width
            label: "LED"
            label_width: 100
            ComboBox {
                objectName: "led_choice"
                width: 180
                textRole: "text"
                valueRole: "value"
                model: [{ value: "left", text: "Left" }, { value: "right", text: "Right" }]
                currentIndex: editor.form ? Math.max(0, indexOfValue(editor.form.led_position)) : 0
                onActivated: editor.form.set_led_position(currentValue)
            }
        }
        FlashRateRow {
            width: parent.width
            form: editor.form
        }
        ActionColorRow {
            width: parent.width
            form: editor.form
        }
        FormMessage { width: parent.width; text: editor.form ? editor.form.message : "" }
    }
}
