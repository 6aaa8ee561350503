import QtQuick
import QtQuick.Controls
import Velmor.Uix.Impl as UI
import Velmor.Dashboard.Impl as T

// The editor of one action ("action_editor"): the back arrow over the editor of the action's
// kind.
Item {
    id: screen

    property T.AlertRulesView view: null
    property T.AlertActionForm form: null

    objectName: "action_editor"

    ToolButton {
        id: back
        objectName: "back_button"
        width: 44
        height: 44
        text: UI.Fonts.md("arrow-left")
        font.family: UI.Fonts.material_family
        font.pixelSize: 30
        onClicked: if (screen.view) screen.view.close_action()
    }
    ColorAlertActionEditorView {
        y: back.height
        width: screen.width
        height: screen.height - y
        form: screen.form
        visible: screen.form !== null && screen.form.kind === "color_alertaction"
    }
    PopupAlertActionEditorView {
        y: back.height
        width: screen.width
        height: screen.height - y
        form: screen.form
        visible: screen.form !== null && screen.form.kind === "popup_alertaction"
    }
}
