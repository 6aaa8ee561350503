import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmor.Uix.Impl as T

// One tile of a choice list: its title over its picture on a background that is lighter while
// the tile is selected.
AbstractButton {
    id: tile

    property string title
    property url image_source
    property T.ItemSelectionRef item_reference: null
    property color selected_color: T.Colors.dark_background
    signal on_selected(bool selected)

    checkable: true
    padding: 5
    onCheckedChanged: {
        tile.selected_color = tile.checked ? T.Colors.medium_background : T.Colors.dark_background
        tile.on_selected(tile.checked)
    }
    Component.onCompleted: if (tile.checked) tile.selected_color = T.Colors.medium_background

    background: Rectangle {
        objectName: "tile_background"
        color: tile.selected_color
    }
    contentItem: ColumnLayout {
        spacing: 5
        FieldLabel {
            objectName: "tile_title"
            Layout.fillWidth: true
            text: tile.title
            horizontalAlignment: Text.AlignHCenter
        }
        Image {
            objectName: "tile_image"
            Layout.fillWidth: true
            Layout.fillHeight: true
            source: tile.image_source
            fillMode: Image.PreserveAspectFit
            visible: ("" + tile.image_source).length > 0
        }
    }
}
