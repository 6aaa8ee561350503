import QtQuick
import Velmor.Uix as U
import Velmor.Uix.Impl as UI
import Velmor.Gauges.Impl as T

// PRESETS: the Import / Save / Manage menu of the button's mapping type. A filled button of the
// kit with square corners, like the style editor's button above it.
T.PresetsButton {
    id: control

    objectName: "presets_button"
    implicitWidth: button.implicitWidth
    implicitHeight: 50

    U.NewIconButton {
        id: button
        anchors.fill: parent
        icon: UI.Fonts.md("download")
        label_text: "PRESETS"
        radius: [0, 0, 0, 0]
        onOn_release: control.open_menu()
    }
}
