import QtQuick
import Velmor.Uix as U
import Velmor.Uix.Impl as UI
import Velmor.Gauges.Impl as T

// A styled gauge's "Settings" tab: the button that opens its style editor and, below it, the
// presets button of the tab's gauge style.
Item {
    id: content

    property T.GaugeStyleCustomizationView tab: null
    onTabChanged: if (tab) tab.attach_presets_button(presets)
    Component.onCompleted: if (tab) tab.attach_presets_button(presets)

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
        // Import, save and manage presets of the tab's gauge style.
        PresetsButton {
            id: presets
            width: parent.width
            height: 50
        }
    }
}
