import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmor.Uix
import Velmor.Uix.Impl as U
import Velmor.Screens.Impl as T

// The form of the event dialogs: title, private flag, start and end, and the track.
T.EventEditor {
    id: form

    readonly property bool narrow: form.width < 328

    implicitWidth: 500
    implicitHeight: 540

    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth
        clip: true

        ColumnLayout {
            width: parent.width
            spacing: 8

            TextField {
                objectName: "title_field"
                Layout.fillWidth: true
                Layout.margins: 10
                placeholderText: "Event title"
                text: form.title
                onTextEdited: form.title = text
            }
            RowLayout {
                Layout.leftMargin: 10
                CheckBox {
                    id: private_box
                    objectName: "private_box"
                    checked: form.private
                    Material.accent: U.Colors.accent
                    onToggled: private_box.checked = form.request_private(private_box.checked)
                }
                Label { text: "Private Event"; color: "#d4d4d4" }
            }
            // Read-only fields: a touch opens the picker that writes into the field.
            component DateTimeRow: RowLayout {
                id: pair
                property T.EventEditor editor: null
                property string label
                property string date_key
                property string time_key
                Layout.fillWidth: true
                Layout.leftMargin: 10
                Layout.rightMargin: 10
                Layout.topMargin: 8
                Layout.bottomMargin: 8
                spacing: 10
                Label { text: pair.label; color: "#d4d4d4"; Layout.preferredWidth: 50 }
                TextField {
                    objectName: "date_field"
                    Layout.fillWidth: true
                    horizontalAlignment: TextInput.AlignHCenter
                    readOnly: true
                    text: pair.editor ? pair.editor[pair.date_key] : ""
                    TapHandler { onTapped: pair.editor.open_date_picker(pair.date_key) }
                }
                TextField {
                    objectName: "time_field"
                    Layout.fillWidth: true
                    horizontalAlignment: TextInput.AlignHCenter
                    readOnly: true
                    text: pair.editor ? pair.editor[pair.time_key] : ""
                    TapHandler { onTapped: pair.editor.open_time_picker(pair.time_key) }
                }
            }
            DateTimeRow {
                objectName: "start_row"
                editor: form
                label: "Start:"
                date_key: "start_date"
                time_key: "start_time"
            }
            DateTimeRow {
                objectName: "end_row"
                editor: form
                label: "End:"
                date_key: "end_date"
                time_key: "end_time"
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 10
                Layout.rightMargin: 10
                Layout.topMargin: 8
                Layout.bottomMargin: 8
                spacing: 15
                Label {
                    objectName: "location_label"
                    text: "Location: " + (form.narrow ? form.track_name : "")
                    textFormat: Text.PlainText
                    color: "#d4d4d4"
                }
                RowLayout {
                    spacing: 8
                    Rectangle {
                        Layout.preferredWidth: 100
                        Layout.preferredHeight: 100
                        radius: 5
                        color: "black"
                        RaceTrackView {
                            anchors.fill: parent
                            visible: form.has_track
                            track: form.track
                        }
                        Text {
                            objectName: "no_track"
                            anchors.centerIn: parent
                            visible: !form.has_track
                            horizontalAlignment: Text.AlignHCenter
                            text: "No track\nselected"
                            color: "#d4d4d4"
                        }
                    }
                    Text {
                        objectName: "track_name"
                        visible: !form.narrow
                        Layout.preferredWidth: Math.max(0, form.width - 228)
                        Layout.preferredHeight: 100
                        verticalAlignment: Text.AlignVCenter
                        text: form.track_name
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: "#d4d4d4"
                    }
                    TouchRippleIconButton {
                        objectName: "track_edit"
                        Layout.preferredWidth: 40
                        Layout.preferredHeight: 40
                        icon: "square-edit-outline"
                        onOn_release: form.open_track_selection()
                    }
                    TouchRippleIconButton {
                        objectName: "track_delete"
                        Layout.preferredWidth: 40
                        Layout.preferredHeight: 40
                        icon: "trash-can-outline"
                        onOn_release: if (form.has_track) form.remove_track()
                    }
                }
            }
        }
    }
}
