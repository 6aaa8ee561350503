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
    readonly property UI.ItemSelectionRef selected_item: loader.item ? loader.item.selected_item : null

    objectName: "alert_action_chooser"
    implicitWidth: 460
    implicitHeight: 230

    Loader {
        id: loader
        anchors.fill: parent
        active: chooser.ready
        sourceComponent: ItemSelectorView {
            item_references: chooser.references
        }
    }
}
