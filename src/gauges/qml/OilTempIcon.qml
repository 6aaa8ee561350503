import QtQuick

// The oil temperature, a value on the engine.
EngineValueIcon {
    sensor: panel ? panel.oil_temp : null
}
