pragma ComponentBehavior: Bound
import QtQuick
import Velmor.Dashboard.Impl as T

// A panel of the grouped grid: its background, the gauge widget (added from C++), the drag bar
// with its grip, the two resize corners and the ghost outline of an edit.
T.FlowGaugeGridPanel {
    id: panel

    readonly property color handle_color: Qt.rgba(0.45, 0.65, 0.72, 1)
    readonly property real grip_length: Math.max(0, Math.min(Math.max(100, 0.2 * width),
                                                            width - 2 * Math.min(50, width / 4) - 2 * 8))

    Rectangle {
        anchors.fill: parent
        z: -1
        color: Qt.rgba(0.075, 0.075, 0.075, 1)
    }
    Rectangle {
        objectName: "drag_bar"
        z: 2
        width: panel.width
        height: 20
        y: panel.handle_size / 2 - height / 2
        visible: panel.drag_handle_alpha > 0
        color: Qt.rgba(panel.handle_color.r, panel.handle_color.g, panel.handle_color.b, panel.drag_handle_alpha)

        Repeater {
            model: 2
            Rectangle {
                id: gripLine
                required property int index
                width: panel.grip_length
                height: 1.5
                x: (panel.width - gripLine.width) / 2
                y: 10 - 2.5 + gripLine.index * 5 - gripLine.height / 2
                color: Qt.rgba(0.02, 0.03, 0.035, panel.drag_handle_grip_alpha)
            }
        }
    }
    FlowGaugeResizeCorner {
        objectName: "corner_bl"
        z: 2
        corner: "bl"
        x: 0
        y: panel.height - height
        width: panel.handle_size
        height: panel.handle_size
        background_alpha: panel.resize_handle_alpha
    }
    FlowGaugeResizeCorner {
        objectName: "corner_br"
        z: 2
        corner: "br"
        x: panel.width - width
        y: panel.height - height
        width: panel.handle_size
        height: panel.handle_size
        background_alpha: panel.resize_handle_alpha
    }
    Rectangle {
        objectName: "ghost"
        z: 3
        x: panel.ghost_rect.x
        y: panel.ghost_rect.y
        width: panel.ghost_rect.width
        height: panel.ghost_rect.height
        visible: panel.ghost_alpha > 0
        color: "transparent"
        border.width: 1.5
        border.color: Qt.rgba(0.45, 0.8, 0.95, panel.ghost_alpha)
    }
}
