import QtQuick

// The driver's heart rate: a heart and its beats per minute.
OverviewIcon {
    sensor: panel ? panel.heart_rate : null
    picture: "heart.png"
    label_cy: 0.55
    label_h_pct: 0.14
}
