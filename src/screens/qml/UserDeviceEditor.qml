import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmor.Uix
import Velmor.Uix.Impl as U
import Velmor.Screens.Impl as T

// The device form: the streaming key (dots until revealed), the avatar, the name and the
// private flag.
T.UserDeviceEditor {
    id: form

    implicitWidth: 500
    implicitHeight: 540

    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth
        clip: true

        ColumnLayout {
            width: parent.width
            spacing: 10

            RowLayout {
                objectName: "streaming_key_row"
                visible: form.has_streaming_key
                Layout.fillWidth: true
                Layout.leftMargin: 10
                Layout.preferredHeight: form.has_streaming_key ? 48 : 0
                Label {
                    Layout.fillWidth: true
                    text: "STREAMING KEY: " + form.streaming_key_text
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 16
                    color: "#d4d4d4"
                }
                TouchRippleIconButton {
                    objectName: "reveal_key"
                    Layout.preferredWidth: 30
                    Layout.preferredHeight: 30
                    icon: form.streaming_key_revealed ? "eye-off" : "eye"
                    onOn_release: form.streaming_key_revealed = !form.streaming_key_revealed
                }
                TouchRippleIconButton {
                    objectName: "copy_key"
                    Layout.preferredWidth: 20
                    Layout.preferredHeight: 20
                    icon: "content-copy"
                    onOn_release: form.copy_streaming_key()
                }
            }
            Label {
                Layout.leftMargin: 10
                Layout.preferredHeight: 40
                verticalAlignment: Text.AlignVCenter
                text: "Device avatar"
                font.bold: true
                color: "#d4d4d4"
            }
            Item {
                Layout.fillWidth: true
                Layout.preferredHeight: 160
                Image {
                    id: avatar
                    objectName: "avatar"
                    width: 150
                    height: 150
                    anchors.horizontalCenter: parent.horizontalCenter
                    source: form.avatar_source
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                }
                Button {
                    objectName: "select_image"
                    x: avatar.x + avatar.width - width / 2
                    y: avatar.y + avatar.height - height / 2
                    text: "Select"
                    onClicked: form.open_image_chooser()
                }
            }
            Label {
                objectName: "avatar_name"
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: form.width * 0.8
                Layout.preferredHeight: 25
                horizontalAlignment: Text.AlignHCenter
                text: form.avatar_name
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                color: "#d4d4d4"
            }
            TextField {
                objectName: "name_field"
                Layout.fillWidth: true
                Layout.leftMargin: 10
                Layout.rightMargin: 10
                placeholderText: "Name"
                text: form.device_name
                onTextEdited: form.device_name = text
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
                Label { text: "Private Device"; color: "#d4d4d4" }
            }
        }
    }
}
