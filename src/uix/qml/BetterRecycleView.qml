import QtQuick
import Velmor.Uix.Impl as T

// The recycling list: rows made only for the records on screen.
T.BetterRecycleView {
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
}
