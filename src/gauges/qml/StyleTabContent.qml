import QtQuick
import Velmor.Uix as U
import Velmor.Uix.Impl as UI
import Velmor.Gauges.Impl as T

// A styled gauge's "Settings" tab: the button that opens its style editor, and the place of the
// presets button beside it.
Item {
    id: content

    property T.GaugeStyleCustomizationView tab: null

    Column {
        anchors.centerIn: parent
        width: content.width * 0.5
        spacing: 40
        U.NewIconButton {
            objectName: "open_style_editor"
            width: parent.width
            height: 50
            icon: UI.Fonts.md("circle-edit-outline")
            label_text: content.tab ? content.tab.editor_title : ""
            radius: [0, 0, 0, 0]
            onOn_release: if (content.tab) content.tab.open_editor()
        }
        // The presets button (import, save, manage gauge-style presets) goes here.
        Item {
            objectName: "preset_slot"
            width: parent.width
            height: 50
        }
    }
}
