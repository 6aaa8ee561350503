import QtQuick
import Velmor.Uix.Impl as UI

// One row of the gauge type list: the checkbox and the type's display name.
Item {
    id: row

    property int index
    property string name
    property bool selected
    signal gauge_selected_callback(int index)

    height: 56

    Rectangle {
        width: row.width - 15
        height: row.height
        color: row.selected ? UI.Colors.accent : "transparent"
    }
    Text {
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
        TapHandler { onTapped: row.gauge_selected_callback(row.index) }
    }
    Text {
        x: 50
        width: row.width - 100
        height: row.height
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: Text.AlignHCenter
        textFormat: Text.PlainText
        color: "white"
        font.family: UI.Fonts.regular_family
        font.pixelSize: Math.max(1, Math.min(row.width / 12, 22))
        text: row.name
    }
}
