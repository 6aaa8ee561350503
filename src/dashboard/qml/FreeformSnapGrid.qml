pragma ComponentBehavior: Bound
import QtQuick

// The snap grid over the gauge area: lines every snap_percent of the width and of the height,
// from the left and from the bottom, both edges included; never takes a touch.
Item {
    id: grid

    property int snap_percent: 0
    property bool shown: false
    readonly property real line_width: Math.max(1, Math.round(1.5))
    readonly property real step_x: width * snap_percent / 100
    readonly property real step_y: height * snap_percent / 100
    readonly property color line_color: Qt.rgba(0.45, 0.65, 0.72, 0.28)

    function positions(extent, step) {
        let out = [];
        if (step <= 0 || extent <= 0)
            return out;
        for (let i = 0; i * step <= extent + 0.5; ++i)
            out.push(i * step);
        return out;
    }
    function line_start(position, extent) {
        return Math.min(Math.max(0, Math.round(position - line_width / 2)), Math.max(0, extent - line_width));
    }

    visible: shown && snap_percent > 0

    Repeater {
        model: grid.visible ? grid.positions(grid.width, grid.step_x) : []
        Rectangle {
            id: vline
            required property real modelData
            x: grid.line_start(vline.modelData, grid.width)
            width: grid.line_width
            height: grid.height
            color: grid.line_color
        }
    }
    Repeater {
        model: grid.visible ? grid.positions(grid.height, grid.step_y) : []
        Rectangle {
            id: hline
            required property real modelData
            // Counted from the bottom.
            y: grid.height - grid.line_width - grid.line_start(hline.modelData, grid.height)
            width: grid.width
            height: grid.line_width
            color: grid.line_color
        }
    }
}
