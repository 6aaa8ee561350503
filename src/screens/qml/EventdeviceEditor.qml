pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmor.Uix.Impl as U
import Velmor.Screens.Impl as T

// The join and edit form of an event: one of the user's devices and the competitor number.
T.EventdeviceEditor {
    id: form

    implicitWidth: 500
    implicitHeight: 300

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 10
        spacing: 20

        ColumnLayout {
            visible: form.allow_device_selection
            Layout.fillWidth: true
            ListView {
                objectName: "device_picker"
                Layout.fillWidth: true
                Layout.preferredHeight: 115
                clip: true
                spacing: 5
                model: form.device_rows
                delegate: SelectableDeviceViewItem {
                    required property var modelData
                    required property int index
                    width: ListView.view.width
                    height: 40
                    device: modelData.device
                    avatar_url: modelData.avatar_url
                    editable: false
                    interactive: false
                    selected: modelData.selected
                    selectable: modelData.selectable
                    onChosen: form.select_device(index)
                }
            }
            Label {
                objectName: "selection_notice"
                textFormat: Text.PlainText
                text: form.selection_notice
                font.pixelSize: 13
                color: U.Colors.accent
            }
        }
        TextField {
            id: comp_field
            objectName: "comp_number"
            Layout.fillWidth: true
            placeholderText: "Competitor Number"
            text: form.eventdevice_comp_number
            onTextEdited: form.comp_number_edited(text)
        }
        Label {
            objectName: "comp_number_helper"
            visible: form.comp_number_error || comp_field.activeFocus
            textFormat: Text.PlainText
            text: form.comp_number_helper
            color: form.comp_number_error ? "#e57373" : "#a0a0a0"
        }
        Item { Layout.fillHeight: true }
    }
}
