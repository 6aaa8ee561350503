import QtQuick
import Velmor.Screens.Impl as T

// The user's own devices, with the "Add device" button.
T.UserDeviceListView {
    id: list

    implicitWidth: 400
    implicitHeight: 600

    ListViewBaseFrame {
        list: list
        // The last row scrolls clear of the floating button.
        floating_clearance: add_button_item.visible ? add_button_item.height + list.height * 0.05 + 5 : 0
    }
    CreateButton {
        id: add_button_item
        objectName: "add_button"
        label_text: "Add device"
        onOn_release: list.open_add_device_dialog()
    }
}
