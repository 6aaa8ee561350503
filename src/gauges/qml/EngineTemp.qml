import QtQuick

// The engine temperature, a value on the engine.
EngineValueIcon {
    sensor: panel ? panel.engine_temp : null
}
