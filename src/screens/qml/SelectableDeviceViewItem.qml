import QtQuick
import Velmor.Uix.Impl as U

// A row of the join form's device picker: check when chosen, plus when it can be chosen.
DeviceViewItem {
    id: row

    property bool selected: false
    property bool selectable: false
    signal chosen()

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: row.selected ? U.Colors.accent : "transparent"
        opacity: 0.35
    }
    Text {
        objectName: "select_glyph"
        width: 30
        height: 30
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        textFormat: Text.PlainText
        text: row.selected ? U.Fonts.md("check") : (row.selectable ? U.Fonts.md("plus") : "")
        font.family: U.Fonts.material_family
        font.pixelSize: 25
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: row.selected ? U.Colors.foreground : U.Colors.items_icon
    }
    MouseArea {
        anchors.fill: parent
        enabled: row.selectable
        onClicked: row.chosen()
    }
}
