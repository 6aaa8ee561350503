import QtQuick

// The coolant pressure, a value on the engine.
EngineValueIcon {
    sensor: panel ? panel.coolant_press : null
}
