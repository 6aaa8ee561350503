import QtQuick
import Velmor.Uix.Impl as T

// A row of the sliding menu: the icon-font glyph as a 30 wide button (the glyph 0.4 of the row
// high) and the text as a clickable label; either one selects the row.
T.PopupMenuItem {
    id: row

    implicitWidth: 400
    implicitHeight: 40

    IconButton {
        objectName: "popup_item_icon"
        x: 5
        width: 30
        height: Math.round(row.height * 0.4)
        anchors.verticalCenter: parent.verticalCenter
        text: row.icon
        onOn_release: row.select()
    }
    ClickFieldLabel {
        objectName: "popup_item_text"
        x: 45
        width: row.width - 50
        height: row.height
        text: row.text
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
        onOn_release: row.select()
    }
}
