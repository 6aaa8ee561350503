pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Velmor.Uix.Impl as UI
import Velmor.Gauges.Impl as T

// The system catalogue's presets of the mapping type, with "Update" below at the right and
// the progress of an update over the list.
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
    Button {
        id: update_button
        objectName: "update_button"
        anchors.right: parent.right
        anchors.rightMargin: 10
        y: view.height - height - 5
        width: 150
        height: 30
        enabled: view.update_enabled
        text: "Update"
        onClicked: view.update_presets()
    }
    Rectangle {
        objectName: "update_status"
        visible: view.updating
        anchors.centerIn: parent
        width: Math.min(400, view.width - 20)
        height: 120
        radius: 6
        color: UI.Colors.medium_background
        Column {
            anchors.centerIn: parent
            width: parent.width - 40
            spacing: 12
            Text {
                width: parent.width
                text: "Checking for updates"
                font.pixelSize: 16
                color: UI.Colors.foreground
            }
            ProgressBar {
                width: parent.width
                from: 0
                to: 100
                value: view.progress_value
            }
            Text {
                width: parent.width
                text: view.update_msg
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 13
                color: UI.Colors.foreground
            }
        }
    }
}
