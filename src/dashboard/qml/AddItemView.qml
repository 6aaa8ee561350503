import QtQuick
import QtQuick.Controls
import Velmor.Uix.Impl as UI

// The add item of a list: a plus over its title.
Item {
    id: item

    property string title
    signal on_select()

    objectName: "add_item"
    implicitHeight: 50 + (item.title.length > 0 ? 30 : 0)

    ToolButton {
        objectName: "add_button"
        anchors.horizontalCenter: parent.horizontalCenter
        width: 50
        height: 50
        text: UI.Fonts.md("plus-circle")
        font.family: UI.Fonts.material_family
        font.pixelSize: 35
        onClicked: item.on_select()
    }
    Text {
        y: 50
        width: item.width
        height: 30
        visible: item.title.length > 0
        text: item.title
        textFormat: Text.PlainText
        color: "white"
        font.family: UI.Fonts.regular_family
        font.pixelSize: 16
        horizontalAlignment: Text.AlignHCenter
    }
}
