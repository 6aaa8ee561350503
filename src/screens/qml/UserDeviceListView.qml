import QtQuick
import Velmor.Screens.Impl as T

// The user's own devices, with the "Add device" button.
T.UserDeviceListView {
    id: list

    implicitWidth: 400
    implicitHeight: 600

    ListViewBaseFrame {
        list: list
    }
    CreateButton {
        objectName: "add_button"
        label_text: "Add device"
        onOn_release: list.open_add_device_dialog()
    }
}
