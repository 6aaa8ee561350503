// The paged events of one address; on lists of the own events a create button.
import QtQuick
import Velmor.Screens.Impl as T

T.EventListView {
    id: list

    implicitWidth: 400
    implicitHeight: 600

    ListViewBaseFrame {
        list: list
        // The last row scrolls clear of the floating button.
        floating_clearance: create_button_item.visible ? create_button_item.height + list.height * 0.05 + 5 : 0
    }
    CreateButton {
        id: create_button_item
        objectName: "create_button"
        label_text: "Create Event"
        visible: list.create_button_shown
        enabled: list.create_button_shown
        onOn_release: list.open_create_event_dialog()
    }
}
