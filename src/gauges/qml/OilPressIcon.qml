import QtQuick

// The oil pressure, a value on the engine.
EngineValueIcon {
    sensor: panel ? panel.oil_press : null
}
