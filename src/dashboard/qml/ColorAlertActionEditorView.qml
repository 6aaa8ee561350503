import QtQuick
import Velmor.Uix.Impl as UI
import Velmor.Gauges
import Velmor.Dashboard.Impl as T

// A colour action's editor: "Gauge Color" beside its colour (a press opens the picker) and the
// colour as text.
Item {
    id: editor

    property T.AlertActionForm form: null

    objectName: "color_action_editor"

    Column {
        anchors.centerIn: parent
        spacing: 10
        FormRow {
            width: Math.min(editor.width - 40, 420)
            label: "Gauge Color"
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
                width: 120
                shown: editor.form ? editor.form.color_text : ""
                onCommitted: t => editor.form.set_color_text(t)
            }
        }
        FormMessage { width: Math.min(editor.width - 40, 420); text: editor.form ? editor.form.message : "" }
    }
}
