import QtQuick
import Velmor.Gauges.Impl as T

// The user's own presets of the mapping type; a chosen one opens the "Edit" dialog.
T.PresetManageView {
    id: view

    objectName: "preset_manage_view"

    SharedPresetsView {
        id: list
        anchors.fill: parent
        anchors.margins: 10
        mapping_type: view.mapping_type
    }
    Component.onCompleted: view.attach_list(list)
}
