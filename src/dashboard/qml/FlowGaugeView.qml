import QtQuick
import QtQuick.Controls
import Velmor.Uix
import Velmor.Dashboard.Impl as T

// The grouped grid page: the grid in a vertical scroll view on a black box at least as high as
// the view, over the theme's primary dark colour, with a scroll bar 15 wide on the left while the
// panels reach below the view (dragged on a locked page); a green outline while unlocked.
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
    ScrollBar {
        id: scrollBar
        objectName: "flow_scroll_bar"
        x: 0
        y: 0
        z: 1
        width: 15
        height: page.height
        orientation: Qt.Vertical
        policy: scrollBar.size < 1 ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        // Unlocked, the panels' corners under it take the touches: it only shows the place.
        interactive: page.locked
        // Tied to the view's flickable, which sizes and moves it; it stays here on the left.
        Component.onCompleted: scroll.flickable.ScrollBar.vertical = scrollBar
    }
    Rectangle {
        anchors.fill: parent
        anchors.margins: 1
        color: "transparent"
        border.width: 1
        border.color: page.locked ? "transparent" : "#27ae60"
    }
}
