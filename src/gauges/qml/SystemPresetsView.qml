pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Velmor.Uix as U
import Velmor.Gauges.Impl as T

// The system catalogue's presets of the mapping type, with "Update" below at the right;
// the "Checking for updates" popup while the catalogue updates.
T.SystemPresetsView {
    id: view

    objectName: "system_presets_view"

    ListView {
        id: list
        objectName: "preset_list"
        x: 10
        y: 5
        width: view.width - 20
        height: view.height - update_button.height - 25
        clip: true
        spacing: 5
        boundsBehavior: Flickable.StopAtBounds
        model: view.presets
        ScrollBar.vertical: ScrollBar { width: 10 }
        delegate: PresetRecycleItem {
            width: list.width - 12
            owner: view
        }
    }
    U.LabelIconButton {
        id: update_button
        objectName: "update_button"
        anchors.right: parent.right
        anchors.rightMargin: 10
        y: view.height - height - 5
        width: 150
        height: 30
        enabled: view.update_enabled
        title: "Update"
        icon: "\uf381"
        icon_size: 18
        title_font_size: 14
        onOn_release: view.update_presets()
    }
}
