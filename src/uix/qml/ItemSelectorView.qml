pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Velmor.Uix.Impl as T

// A choice list of titled picture tiles, one column in a scroll container 0.6 of the view's
// height, each tile 0.3 of it. The tiles are made once, from the references the view is built
// with; choosing one sets selected_item. The tiles of one view exclude each other (and no
// other view's).
Item {
    id: view

    property list<T.ItemSelectionRef> item_references
    property T.ItemSelectionRef selected_item: null
    // The reference to show selected at first.
    property T.ItemSelectionRef initial_item: null

    implicitWidth: 400
    implicitHeight: 500

    ButtonGroup {
        id: group
    }
    Component {
        id: tileComponent
        ItemSelectionView {
            width: grid.width
            height: view.height * 0.3
        }
    }
    Component.onCompleted: {
        for (let i = 0; i < view.item_references.length; ++i) {
            const ref = view.item_references[i]
            const tile = tileComponent.createObject(grid, {
                title: ref.title, image_source: ref.image_source, item_reference: ref,
                checked: ref === view.initial_item, objectName: "item_tile_" + i
            })
            group.addButton(tile)
            tile.on_selected.connect((selected) => { if (selected) view.selected_item = tile.item_reference })
            if (tile.checked) view.selected_item = ref
        }
    }

    ScrollContainer {
        objectName: "item_selector_scroll"
        x: 10
        y: 10
        width: view.width - 20
        height: view.height * 0.6
        contentWidth: width
        contentHeight: grid.height + 20
        flickableDirection: Flickable.VerticalFlick

        Column {
            id: grid
            x: 10
            y: 10
            width: parent.width - 20
            spacing: 10
        }
    }
}
