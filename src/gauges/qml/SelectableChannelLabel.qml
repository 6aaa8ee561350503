import QtQuick
import Velmor.Uix.Impl as UI

// One row of a channel picker: the checkbox, the channel's name and, on the chosen row, the cog
// that opens the channel's customization.
Item {
    id: row

    property string text
    property int index
    property string channel
    property bool selected
    signal checkbox_pressed(int index, bool selected)
    signal cog_pressed(int index)

    height: 56

    Rectangle {
        x: 0
        width: row.width - 15
        height: row.height
        color: row.selected ? UI.Colors.accent : "transparent"
    }
    Text {
        id: box
        objectName: "checkbox"
        x: 10
        width: 30
        height: row.height
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: Text.AlignHCenter
        font.family: UI.Fonts.material_family
        font.pixelSize: 30
        color: "white"
        textFormat: Text.PlainText
        text: UI.Fonts.md(row.selected ? "checkbox-marked-outline" : "checkbox-blank-outline")
        TapHandler { onTapped: row.checkbox_pressed(row.index, row.selected) }
    }
    Text {
        x: 50
        width: row.width - 100
        height: row.height
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        textFormat: Text.PlainText
        color: "white"
        font.family: UI.Fonts.regular_family
        font.pixelSize: Math.max(1, Math.min(row.width / 12, 22))
        text: row.text
    }
    Text {
        objectName: "cog"
        x: row.width - 20 - 30
        width: 30
        height: row.height
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: Text.AlignHCenter
        font.family: UI.Fonts.material_family
        font.pixelSize: 30
        color: "white"
        textFormat: Text.PlainText
        text: row.selected ? UI.Fonts.md("cog") : ""
        TapHandler { onTapped: row.cog_pressed(row.index) }
    }
}
