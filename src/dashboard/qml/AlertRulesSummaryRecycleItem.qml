import QtQuick
import QtQuick.Controls
import Velmor.Uix.Impl as UI
import Velmor.Dashboard.Impl as T

// One channel of the alert rules list: its name and how many rules it has (a press edits
// them), an edit icon and a trash icon, each handed to the owner with the row's own index.
Item {
    id: row

    required property int index
    required property string channel
    required property string summary
    property T.AlertRulesList owner: null

    objectName: "channel_row"
    height: 60

    AbstractButton {
        objectName: "channel_summary"
        width: row.width - 100
        height: row.height
        onClicked: if (row.owner) row.owner.edit_channel(row.index)
        contentItem: Column {
            Text {
                width: row.width - 100
                text: row.channel
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: "white"
                font.pixelSize: 18
            }
            Text {
                width: row.width - 100
                text: row.summary
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: "#b0b0b0"
                font.pixelSize: 14
            }
        }
    }
    ToolButton {
        objectName: "edit_channel"
        x: row.width - 90
        width: 40
        height: row.height
        text: UI.Fonts.md("square-edit-outline")
        font.family: UI.Fonts.material_family
        font.pixelSize: 24
        onClicked: if (row.owner) row.owner.edit_channel(row.index)
    }
    ToolButton {
        objectName: "delete_channel"
        x: row.width - 40
        width: 40
        height: row.height
        text: UI.Fonts.md("trash-can-outline")
        font.family: UI.Fonts.material_family
        font.pixelSize: 24
        onClicked: if (row.owner) row.owner.delete_channel(row.index)
    }
    Rectangle {
        y: row.height - 1
        width: row.width
        height: 1
        color: Qt.rgba(1, 1, 1, 0.3)
    }
}
