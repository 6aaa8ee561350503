import QtQuick
import QtQuick.Controls
import Velmor.Uix.Impl as UI
import Velmor.Dashboard.Impl as T

// One rule of the rule list: its range and action preview (either opens it), then its enabled
// switch, down and up arrows and trash icon. The upper part lies vertically on a window at
// most 600 wide. Every action goes to the owner with the row's own index.
Item {
    id: row

    required property int index
    required property string range_text
    required property string preview_title
    required property color preview_color
    required property int action_count
    required property bool rule_enabled
    required property bool is_first
    required property bool is_last
    property T.AlertRulesView owner: null

    readonly property bool vertical: row.Window.width > 0 && row.Window.width <= 600

    objectName: "rule_row"
    height: upper.height + controls.height + 31

    Grid {
        id: upper
        y: 10
        width: row.width
        columns: row.vertical ? 1 : 2
        spacing: 6
        AbstractButton {
            objectName: "range_label"
            width: row.vertical ? upper.width : upper.width * 0.4
            height: 50
            onClicked: if (row.owner) row.owner.select_rule(row.index)
            contentItem: Text {
                text: row.range_text
                textFormat: Text.PlainText
                color: "white"
                font.family: UI.Fonts.regular_family
                font.pixelSize: 20
                horizontalAlignment: row.vertical ? Text.AlignHCenter : Text.AlignLeft
                verticalAlignment: Text.AlignVCenter
            }
        }
        AbstractButton {
            objectName: "action_preview"
            width: row.vertical ? upper.width : upper.width * 0.6 - 6
            height: 50
            onClicked: if (row.owner) row.owner.select_rule(row.index)
            contentItem: Row {
                spacing: 10
                layoutDirection: Qt.LeftToRight
                Text {
                    width: Math.min(implicitWidth, parent.width - 50)
                    height: 50
                    text: row.preview_title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: "white"
                    font.pixelSize: 18
                    verticalAlignment: Text.AlignVCenter
                }
                Rectangle {
                    y: 5
                    width: 40
                    height: 40
                    visible: row.action_count === 1
                    color: row.preview_color
                }
            }
        }
    }
    Row {
        id: controls
        y: upper.y + upper.height + 10
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 10
        Switch {
            objectName: "enabled_switch"
            checked: row.rule_enabled
            onToggled: if (row.owner) row.owner.set_rule_enabled(row.index, checked)
        }
        ToolButton {
            objectName: "move_down"
            enabled: !row.is_last
            text: UI.Fonts.md("arrow-down")
            font.family: UI.Fonts.material_family
            font.pixelSize: 24
            onClicked: if (row.owner) row.owner.move_rule_down(row.index)
        }
        ToolButton {
            objectName: "move_up"
            enabled: !row.is_first
            text: UI.Fonts.md("arrow-up")
            font.family: UI.Fonts.material_family
            font.pixelSize: 24
            onClicked: if (row.owner) row.owner.move_rule_up(row.index)
        }
        ToolButton {
            objectName: "delete_rule"
            text: UI.Fonts.md("trash-can-outline")
            font.family: UI.Fonts.material_family
            font.pixelSize: 24
            onClicked: if (row.owner) row.owner.delete_rule(row.index)
        }
    }
    Rectangle { y: row.height - 1; width: row.width; height: 1; color: Qt.rgba(0.5, 0.5, 0.5, 1) }
}
