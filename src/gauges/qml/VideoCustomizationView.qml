import QtQuick
import Velmor.Uix as U
import Velmor.Gauges.Impl as T

// The gauge's "Settings" tab: its settings panel over the whole tab.
T.PanelCustomizationView {
    id: tab

    panel: settings_panel

    U.SettingsPanel {
        id: settings_panel
        objectName: "settings_panel"
        anchors.fill: parent
    }
}
