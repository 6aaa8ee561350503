// The paged events of one address; on lists of the own events a create button.
import QtQuick
import Velmor.Screens.Impl as T

T.EventListView {
    id: list

    implicitWidth: 400
    implicitHeight: 600

    ListViewBaseFrame {
        list: list
    }
    CreateButton {
        objectName: "create_button"
        label_text: "Create Event"
        visible: list.create_button_shown
        enabled: list.create_button_shown
        onOn_release: list.open_create_event_dialog()
    }
}
