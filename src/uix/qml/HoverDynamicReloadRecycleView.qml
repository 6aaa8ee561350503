import QtQuick
import Velmor.Uix.Impl as T

// The paged list whose rows take hover only inside the list's own box (rows scrolled out of
// sight get none): reloads when pulled, asks for the next page near its bottom.
T.HoverDynamicReloadRecycleView {
    id: control

    implicitWidth: 300
    implicitHeight: 400
    flickable: list

    RecycleListView {
        id: list
        objectName: "recycle_list"
        anchors.fill: parent
        view: control
    }
    ReloadIndicator {
        objectName: "reload_indicator"
        progress: control.reload_trigger_progress
    }
}
