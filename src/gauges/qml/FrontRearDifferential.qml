import QtQuick

// The differential: its picture and temperature.
OverviewIcon {
    sensor: panel ? panel.diff_temp : null
    picture: "front_rear_differential.png"
    label_cy: 0.46
    label_h_pct: 0.1
}
