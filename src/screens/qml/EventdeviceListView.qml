import QtQuick
import Velmor.Screens.Impl as T

// The competitors of one event.
T.EventdeviceListView {
    id: list

    implicitWidth: 400
    implicitHeight: 600

    ListViewBaseFrame {
        list: list
    }
}
