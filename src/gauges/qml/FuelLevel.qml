import QtQuick

// The fuel cell: its picture and level, the number in the cell's lower part, its font
// 28% of the cell's height.
OverviewIcon {
    sensor: panel ? panel.fuel_level : null
    picture: "fuel_cell.png"
    label_cy: 0.3
    label_h_pct: 1.0
    font_pct: 0.28
}
