// The event devices streaming now, under their events.
import QtQuick
import Velmor.Screens.Impl as T

T.LiveEventListView {
    id: list

    implicitWidth: 400
    implicitHeight: 600

    ListViewBaseFrame {
        list: list
    }
}
