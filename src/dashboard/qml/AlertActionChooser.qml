import QtQuick
import Velmor.Uix
import Velmor.Uix.Impl as UI

// The content of the "Select Action" dialog: one picture tile per action kind offered. The tiles
// are made once the references are handed over (the chooser builds its tiles when it is made).
Item {
    id: chooser

    // The ItemSelectionRef of each tile, in order.
    property var references: []
    property bool ready: false
    readonly property UI.ItemSelectionRef selected_item: loader.item ? (loader.item as ItemSelectorView).selected_item : null

    objectName: "alert_action_chooser"
    clip: true
    implicitWidth: 460
    implicitHeight: 230

    // The selector scrolls in 0.6 of its height and leaves the rest empty: it is made taller
    // than the chooser so that its scroll area is the chooser's whole room (the empty rest is
    // cut off), and its tiles, 0.3 of its height each, are half of the room.
    Loader {
        id: loader
        width: chooser.width
        height: chooser.height / 0.6
        clip: false
        active: chooser.ready
        // The loader is the selector's parent while it is made, and the chooser the loader's.
        sourceComponent: ItemSelectorView {
            item_references: ((parent as Loader)?.parent as AlertActionChooser)?.references ?? []
        }
    }
}
