import QtQuick

// A sensor of the engine: its value only, filling its box, shown while the sensor is on (the
// engine's own picture carries the colour). Its row places it.
OverviewIcon {
    x: 0
    y: 0
    picture: ""
    label_cy: 0.5
    label_h_pct: 1.0
    visible: sensor !== null && sensor.enabled
}
