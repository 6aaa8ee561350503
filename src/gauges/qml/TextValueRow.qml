import QtQuick
import QtQuick.Controls
import Velmor.Uix.Impl as UI
import Velmor.Gauges.Impl as T

// One rule of the Text Values tab: its value, an arrow, its text and a trash button. Every
// change of a field goes to the tab with the row's own index.
Item {
    id: row

    required property int index
    required property string key
    required property string value
    property T.DigitalGaugeTextValues owner: null

    objectName: "text_value_row"
    height: 50

    Row {
        x: 5
        y: 5
        spacing: 5
        height: row.height - 10
        TextField {
            objectName: "key_field"
            width: 70
            text: row.key
            font.pixelSize: 16
            maximumLength: row.owner ? row.owner.key_length : 10
            validator: RegularExpressionValidator { regularExpression: /-?\d*\.?\d*/ }
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            onTextEdited: if (row.owner) row.owner.update_rule_key(row.index, text)
        }
        Text {
            width: 25
            height: parent.height
            text: UI.Fonts.md("arrow-right-thin")
            font.family: UI.Fonts.material_family
            font.pixelSize: 25
            color: "white"
            verticalAlignment: Text.AlignVCenter
        }
        TextField {
            objectName: "value_field"
            width: row.width - 70 - 25 - 40 - 30
            text: row.value
            font.pixelSize: 16
            maximumLength: row.owner ? row.owner.value_length : 30
            onTextEdited: if (row.owner) row.owner.update_rule_value(row.index, text)
        }
        ToolButton {
            objectName: "delete_button"
            width: 40
            height: parent.height
            text: UI.Fonts.md("trash-can-outline")
            font.family: UI.Fonts.material_family
            font.pixelSize: 24
            onClicked: if (row.owner) row.owner.delete_rule(row.index)
        }
    }
    Rectangle { y: row.height + 4; width: row.width; height: 1; color: Qt.rgba(0.5, 0.5, 0.5, 1) }
}
