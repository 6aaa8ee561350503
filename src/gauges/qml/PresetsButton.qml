import QtQuick
import Velmor.Gauges.Impl as T

// PRESETS: the Import / Save / Manage menu of the button's mapping type.
T.PresetsButton {
    id: control

    objectName: "presets_button"
    implicitWidth: button.implicitWidth
    implicitHeight: button.implicitHeight

    PresetIconButton {
        id: button
        anchors.fill: parent
        glyph: "download"
        text: "PRESETS"
        highlighted: true
        onClicked: control.open_menu()
    }
}
