import QtQuick
import QtQuick.Controls
import Velmor.Uix.Impl as UI
import Velmor.Gauges
import Velmor.Dashboard.Impl as T

// A popup action's editor: its message (16 characters at most, blanks trimmed), shape and
// colour, in rows 40 high at the left of the screen.
Item {
    id: editor

    property T.AlertActionForm form: null

    objectName: "popup_action_editor"

    Column {
        x: 20
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(300, editor.width * 0.6)
        spacing: 10
        FormRow {
            width: parent.width
            label: "Message"
            label_width: 100
            FormField {
                objectName: "message_field"
                width: 180
                maximumLength: editor.form ? editor.form.message_length : 16
                shown: editor.form ? editor.form.popup_message : ""
                onCommitted: t => editor.form.set_popup_message(t)
            }
        }
        FormRow {
            width: parent.width
            label: "Shape"
            label_width: 100
            ComboBox {
                objectName: "shape_choice"
                width: 180
                textRole: "text"
                valueRole: "value"
                model: [{ value: "none", text: "None" }, { value: "octagon", text: "Octagon" }, { value: "triangle", text: "Triangle" }]
                currentIndex: editor.form ? Math.max(0, indexOfValue(editor.form.shape)) : 0
                onActivated: editor.form.set_shape(currentValue)
            }
        }
        FormRow {
            width: parent.width
            label: "Color"
            label_width: 100
            Rectangle {
                objectName: "color_block"
                width: 60
                height: 40
                color: editor.form ? editor.form.color : "transparent"
                border.color: "white"
                TapHandler { onTapped: editor.form.pick_color(editor) }
            }
            FormField {
                objectName: "color_field"
                width: 110
                shown: editor.form ? editor.form.color_text : ""
                onCommitted: t => editor.form.set_color_text(t)
            }
        }
        FormMessage { width: parent.width; text: editor.form ? editor.form.message : "" }
    }
}
