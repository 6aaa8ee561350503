import QtQuick
import Velmor.Gauges
import Velmor.Dashboard.Impl as T

// The "Color" row of an action's editor: the colour block (a press opens the picker) and the
// colour as text.
FormRow {
    id: row

    property T.AlertActionForm form: null

    label: "Color"
    label_width: 100
    Rectangle {
        objectName: "color_block"
        width: 60
        height: 40
        color: row.form ? row.form.color : "transparent"
        border.color: "white"
        TapHandler { onTapped: row.form.pick_color(row) }
    }
    FormField {
        objectName: "color_field"
        width: 110
        shown: row.form ? row.form.color_text : ""
        onCommitted: t => row.form.set_color_text(t)
    }
}
