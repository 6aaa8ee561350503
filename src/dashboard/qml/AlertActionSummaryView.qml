import QtQuick
import QtQuick.Controls
import Velmor.Uix.Impl as UI
import Velmor.Dashboard.Impl as T

// One action of a rule: its preview (opens the action) and a trash icon, each handed to the
// owner with the row's own index.
Item {
    id: row

    required property int index
    required property string title
    required property color action_color
    property T.AlertRuleForm owner: null

    objectName: "action_row"
    height: 40

    AbstractButton {
        objectName: "action_preview"
        width: row.width - 80
        height: row.height
        onClicked: if (row.owner) row.owner.edit_action(row.index)
        contentItem: ColorAlertActionPreviewView {
            title: row.title
            action_color: row.action_color
            title_width: row.width - 140
        }
    }
    ToolButton {
        objectName: "delete_action"
        x: row.width - 40
        width: 40
        height: 40
        text: UI.Fonts.md("trash-can-outline")
        font.family: UI.Fonts.material_family
        font.pixelSize: 24
        onClicked: if (row.owner) row.owner.delete_action(row.index)
    }
}
