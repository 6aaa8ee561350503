import QtQuick

// The transmission: its picture and temperature.
OverviewIcon {
    sensor: panel ? panel.trans_temp : null
    picture: "front_rear_transmission.png"
    label_cy: 0.55
    label_h_pct: 0.2
    font_pct: 0.7
}
