pragma ComponentBehavior: Bound
import QtQuick

// The twenty ready colours, five rows of four; a press on one makes it the grid's colour.
Grid {
    id: grid

    property color color_selected: "white"
    readonly property list<string> colors: [
        "D32F2F", "C2185B", "7B1FA2", "512DA8",
        "303F9F", "1976D2", "0288D1", "0097A7",
        "00796B", "388E3C", "689F38", "AFB42B",
        "FBC02D", "FFA000", "F57C00", "E64A19",
        "5D4037", "455A64", "424242", "E0E0E0"
    ]
    // A button was pressed.
    signal picked(color picked_color)

    rows: 5
    columns: 4
    spacing: 10

    Repeater {
        model: grid.colors
        ColorButton {
            required property string modelData
            objectName: "color_" + modelData
            width: (grid.width - 3 * grid.spacing) / 4
            height: (grid.height - 4 * grid.spacing) / 5
            color: "#" + modelData
            onOn_press: {
                grid.color_selected = color
                grid.picked(grid.color_selected)
            }
        }
    }
}
