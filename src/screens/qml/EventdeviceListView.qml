import QtQuick
import Velmor.Screens.Impl as T

// The competitors of one event.
T.EventdeviceListView {
    id: list

    implicitWidth: 400
    implicitHeight: 600
    // Room below the last competitor for the screen's floating Join Event button.
    property real floating_clearance: 0

    ListViewBaseFrame {
        list: list
        floating_clearance: list.floating_clearance
    }
}
