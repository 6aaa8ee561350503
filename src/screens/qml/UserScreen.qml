pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmor.Uix
import Velmor.Uix.Impl as U
import Velmor.Screens.Impl as T

// Another user's profile: the header with the follow button, three page buttons and the pages.
T.UserScreen {
    id: screen

    events_list: events_page
    tracks_list: tracks_page
    following_list: about_page.following_list

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Header
        Item {
            id: header
            objectName: "header"
            Layout.fillWidth: true
            Layout.preferredHeight: screen.height * 0.4
            clip: true
            Item {
                id: header_box
                width: Math.min(parent.width, parent.height * 1.777)
                height: parent.height
                anchors.horizontalCenter: parent.horizontalCenter
                Image {
                    objectName: "profile_image"
                    property url wanted: T.Images.source(screen.profile_image_url)
                    property bool failed: false
                    onWantedChanged: failed = false
                    onStatusChanged: if (status === Image.Error) failed = true
                    anchors.fill: parent
                    source: failed ? T.Images.source("resource/images/blank_profile_image.jpg") : wanted
                    fillMode: Image.PreserveAspectFit
                    asynchronous: true
                }
                Rectangle {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    height: 70
                    color: Qt.rgba(0.1, 0.1, 0.1, 0.6)
                    Label {
                        objectName: "username"
                        anchors.left: parent.left
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.leftMargin: 10
                        width: parent.width / 2
                        text: screen.username
                        textFormat: Text.PlainText
                        font.pixelSize: 25
                        color: "white"
                    }
                }
                Rectangle {
                    id: avatar_square
                    width: 100
                    height: 100
                    color: "black"
                    anchors.right: parent.right
                    anchors.rightMargin: 20
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 10
                    Image {
                        objectName: "avatar"
                        property url wanted: T.Images.source(screen.avatar_url)
                        property bool failed: false
                        onWantedChanged: failed = false
                        onStatusChanged: if (status === Image.Error) failed = true
                        width: 90
                        height: 90
                        anchors.centerIn: parent
                        source: failed ? T.Images.source("resource/images/blank_avatar_image.jpg") : wanted
                        fillMode: Image.PreserveAspectFit
                        asynchronous: true
                    }
                    Rectangle {
                        id: follow_disc
                        objectName: "follow_disc"
                        width: avatar_square.width * 0.3
                        height: width
                        radius: width / 2
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        color: screen.is_friend ? U.Colors.dark_background : U.Colors.dark_accent
                        IconButton {
                            objectName: "follow_button"
                            width: parent.width * 0.6
                            height: width
                            anchors.centerIn: parent
                            text: U.Fonts.fa("user-plus")
                            color: screen.is_friend ? U.Colors.happy : U.Colors.palette_accent
                            TapHandler { onTapped: screen.toggle_follow() }
                        }
                    }
                }
            }
        }

        // Page buttons
        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 70
            Layout.margins: 10
            spacing: 5
            Repeater {
                model: [
                    { page: "about", icon: "users" },
                    { page: "events", icon: "list-ul" },
                    { page: "tracks", icon: "flag-checkered" }
                ]
                UserScreenIconButton {
                    required property var modelData
                    objectName: "page_" + modelData.page
                    Layout.fillWidth: true
                    Layout.preferredHeight: 50 * 0.7
                    text: U.Fonts.fa(modelData.icon)
                    active: screen.current_page === modelData.page
                    TapHandler { onTapped: screen.show_page(parent.modelData.page) }
                }
            }
        }

        StackLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: screen.current_page === "events" ? 1 : screen.current_page === "tracks" ? 2 : 0

            UserAboutScreen {
                id: about_page
                objectName: "about_page"
                user: screen.user
                user_description: screen.user_description
                friendships_uri: screen.friendships_uri
            }
            EventListView {
                id: events_page
                objectName: "events_page"
            }
            TracksListView {
                id: tracks_page
                objectName: "tracks_page"
            }
        }
    }
}
