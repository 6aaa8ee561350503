import QtQuick
import QtQuick.Controls
import Velmor.Uix.Impl as UI
import Velmor.Gauges.Impl as T

// A preset's picture (with CHANGE), name, notes and privacy; stacked in a narrow dialog.
T.PresetEditor {
    id: form

    readonly property bool vertical: width <= 400

    objectName: "preset_editor"

    Rectangle {
        id: picture
        x: 10
        y: 10
        width: form.vertical ? form.width - 20 : (form.width - 35) / 2
        height: form.vertical ? (form.height - 35) / 2 : form.height - 20
        radius: 10
        color: Qt.lighter(UI.Colors.items_background, 1.45)
        Image {
            objectName: "preview"
            anchors.fill: parent
            anchors.margins: 4
            source: form.preview_source
            fillMode: Image.PreserveAspectFit
            asynchronous: true
        }
        PresetIconButton {
            objectName: "change_button"
            anchors.centerIn: parent
            glyph: "folder-open"
            text: "CHANGE"
            highlighted: true
            onClicked: form.choose_file()
        }
    }
    Column {
        x: form.vertical ? 10 : picture.x + picture.width + 15
        y: form.vertical ? picture.y + picture.height + 15 : 10
        width: form.vertical ? form.width - 20 : form.width - x - 10
        height: form.height - y - 10
        spacing: 10
        TextField {
            id: name_field
            objectName: "name_field"
            width: parent.width
            height: 50
            placeholderText: "Preset Name"
            maximumLength: form.max_name_chars
            text: form.name
            onTextEdited: form.name = text
            Component.onCompleted: forceActiveFocus()
        }
        Text {
            visible: form.name_error
            text: "Preset Name is required"
            font.pixelSize: 12
            color: UI.Colors.error
        }
        ScrollView {
            width: parent.width
            height: parent.height - 50 - 50 - 20 - (form.name_error ? 25 : 0)
            TextArea {
                objectName: "notes_field"
                placeholderText: "Notes"
                wrapMode: TextEdit.Wrap
                text: form.notes
                onTextChanged: if (text !== form.notes) form.notes = text.substring(0, form.max_notes_chars)
            }
        }
        Row {
            height: 50
            spacing: 10
            Text {
                height: 50
                verticalAlignment: Text.AlignVCenter
                text: "Private"
                font.pixelSize: 15
                color: UI.Colors.foreground
            }
            Switch {
                objectName: "private_switch"
                anchors.verticalCenter: parent.verticalCenter
                checked: form.is_private
                onToggled: form.is_private = checked
            }
        }
    }
}
