import QtQuick
import Velmor.Uix
import Velmor.Dashboard.Impl as T

// The grouped grid page: the grid in a vertical scroll view on a black box at least as high as
// the view, over the theme's primary dark colour; a green outline while unlocked.
T.FlowGaugeView {
    id: page

    implicitWidth: 800
    implicitHeight: 600
    grid: flowGrid

    Rectangle {
        anchors.fill: parent
        color: "#455a64"
    }
    FlowGaugeScrollView {
        id: scroll
        objectName: "flow_scroll"
        anchors.fill: parent
        contentWidth: width
        contentHeight: box.height

        Rectangle {
            id: box
            width: scroll.width
            height: Math.max(scroll.height, flowGrid.height)
            color: "black"

            T.FlowGaugeGrid {
                id: flowGrid
                objectName: "flow_grid"
                width: parent.width
                visible_height: scroll.height
            }
        }
    }
    Rectangle {
        anchors.fill: parent
        anchors.margins: 1
        color: "transparent"
        border.width: 1
        border.color: page.locked ? "transparent" : "#27ae60"
    }
}
