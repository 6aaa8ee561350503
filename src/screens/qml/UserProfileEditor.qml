pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmor.Uix
import Velmor.Screens.Impl as T

// The "Edit public profile" form: avatar, profile picture, username, name, description, the
// permalink and the links.
T.UserProfileEditor {
    id: form

    implicitWidth: 500
    implicitHeight: 600

    ScrollView {
        id: scroll
        objectName: "profile_scroll"
        anchors.fill: parent
        contentWidth: availableWidth
        clip: true
        ScrollBar.vertical.width: 10

        ColumnLayout {
            width: scroll.availableWidth
            spacing: 10

            // Avatar
            Item {
                Layout.fillWidth: true
                Layout.topMargin: 10
                Layout.leftMargin: 10
                Layout.rightMargin: 15
                Layout.preferredHeight: 220
                Label {
                    text: "Avatar"
                    font.bold: true
                    color: "#d4d4d4"
                }
                Image {
                    id: avatar
                    objectName: "avatar"
                    property url wanted: form.avatar_image_source
                    property bool failed: false
                    onWantedChanged: failed = false
                    onStatusChanged: if (status === Image.Error) failed = true
                    y: 30
                    width: 150
                    height: 150
                    anchors.horizontalCenter: parent.horizontalCenter
                    source: failed ? T.Images.source("resource/images/blank_avatar_image.jpg") : wanted
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                }
                ProfileIconButton {
                    objectName: "select_avatar"
                    x: avatar.x + avatar.width - width / 2
                    y: avatar.y + avatar.height - height / 2
                    glyph: "folder-open"
                    text: "Select"
                    onClicked: form.open_avatar_chooser()
                }
                Label {
                    objectName: "avatar_name"
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: avatar.y + avatar.height + 14
                    width: form.width * 0.8
                    horizontalAlignment: Text.AlignHCenter
                    text: form.avatar_name
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                    color: "#d4d4d4"
                }
            }
            Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: "#555555" }

            // Profile picture
            Item {
                Layout.fillWidth: true
                Layout.leftMargin: 10
                Layout.rightMargin: 15
                Layout.preferredHeight: 250
                Label {
                    y: 5
                    text: "Profile Image"
                    font.bold: true
                    color: "#d4d4d4"
                }
                Image {
                    id: cover
                    objectName: "profile_image"
                    property url wanted: form.profile_image_source
                    property bool failed: false
                    onWantedChanged: failed = false
                    onStatusChanged: if (status === Image.Error) failed = true
                    y: 40
                    width: Math.min(300, parent.width)
                    height: 150
                    anchors.horizontalCenter: parent.horizontalCenter
                    source: failed ? T.Images.source("resource/images/blank_profile_image.jpg") : wanted
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                }
                ProfileIconButton {
                    objectName: "select_profile_image"
                    x: cover.x + cover.width - width / 2
                    y: cover.y + cover.height - height / 2
                    glyph: "folder-open"
                    text: "Select"
                    onClicked: form.open_profile_image_chooser()
                }
                Label {
                    objectName: "profile_image_name"
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: cover.y + cover.height + 14
                    width: form.width * 0.8
                    horizontalAlignment: Text.AlignHCenter
                    text: form.profile_image_name
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                    color: "#d4d4d4"
                }
            }

            TextField {
                id: username_field
                objectName: "username_field"
                Layout.fillWidth: true
                Layout.leftMargin: 10
                Layout.rightMargin: 15
                placeholderText: "Username"
                text: form.username
                KeyNavigation.tab: name_field
                onTextEdited: form.username = text
            }
            TextField {
                id: name_field
                objectName: "name_field"
                Layout.fillWidth: true
                Layout.leftMargin: 10
                Layout.rightMargin: 15
                placeholderText: "Name"
                text: form.name
                onTextEdited: form.name = text
            }
            TextArea {
                objectName: "description_field"
                Layout.fillWidth: true
                Layout.leftMargin: 10
                Layout.rightMargin: 15
                Layout.minimumHeight: 80
                placeholderText: "Description"
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                text: form.description
                onTextChanged: if (text !== form.description) form.description = text
            }

            // Permalink
            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 10
                Layout.rightMargin: 15
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label { text: "Permalink"; color: "#9e9e9e" }
                    Label {
                        objectName: "permalink_url"
                        Layout.fillWidth: true
                        text: form.permalink_url
                        textFormat: Text.PlainText
                        elide: Text.ElideMiddle
                        color: "#d4d4d4"
                    }
                }
                TouchRippleIconButton {
                    id: copy_button
                    objectName: "copy_permalink"
                    property bool copied: false
                    Layout.preferredWidth: 24
                    Layout.preferredHeight: 24
                    icon: copied ? "check" : "content-copy"
                    onOn_release: {
                        form.copy_permalink()
                        copied = true
                        copied_timer.restart()
                    }
                    Timer { id: copied_timer; interval: 2000; onTriggered: copy_button.copied = false }
                }
            }

            // Links
            ColumnLayout {
                objectName: "links_block"
                Layout.fillWidth: true
                Layout.leftMargin: 10
                Layout.rightMargin: 15
                Layout.topMargin: 10
                Layout.bottomMargin: 40
                spacing: 8
                Label { text: "Links"; font.bold: true; color: "#d4d4d4" }
                Repeater {
                    objectName: "link_fields"
                    model: form.link_field_count
                    LinkField {
                        required property int index
                        Layout.fillWidth: true
                        text: form.link_field_text(index)
                        error: form.link_errors[index] === true
                        save_link_cb: function(i, t) { return form.check_link(i, t) }
                        remove_text_field_cb: function(i) { form.remove_link(i) }
                    }
                }
                ProfileIconButton {
                    objectName: "add_link"
                    glyph: "plus"
                    text: "Add Link"
                    enabled: form.can_add_link
                    onClicked: form.add_link()
                }
            }
        }
    }
}
