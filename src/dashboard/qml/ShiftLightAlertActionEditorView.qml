import QtQuick
import Velmor.Gauges
import Velmor.Dashboard.Impl as T

// A shift light action's editor: how fast it flashes and its colour, in rows 40 high at the left
// of the screen.
Item {
    id: editor

    property T.AlertActionForm form: null

    objectName: "shiftlight_action_editor"

    Column {
        x: 20
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(editor.width - 40, Math.max(300, editor.width * 0.6))
        spacing: 10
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
