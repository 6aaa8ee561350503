pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Velmor.Uix
import Velmor.Uix.Impl as U
import Velmor.Screens.Impl as T

// The signed-in user's home: the profile header over the feed with its upload button, and the
// bottom navigation to the followed users, the user's events, tracks and devices. The screen
// builds each entry's list on its first entry into the host item the look gives it.
T.HomeScreen {
    id: screen

    readonly property var entries: [
        { "name": "feed", "label": "HOME", "icon": "home" },
        { "name": "FOLLOWING", "label": "FOLLOWING", "icon": "account-group" },
        { "name": "MY EVENTS", "label": "MY EVENTS", "icon": "format-list-bulleted" },
        { "name": "MY TRACKS", "label": "MY TRACKS", "icon": "flag-checkered" },
        { "name": "MY DEVICES", "label": "MY DEVICES", "icon": "router-wireless" }
    ]
    readonly property real expanded_header_height: height / 3

    implicitWidth: 400
    implicitHeight: 700

    function entry_index(name) {
        for (let i = 0; i < screen.entries.length; ++i) {
            if (screen.entries[i].name === name) return i
        }
        return 0
    }

    // A finger on the screen holds the header where it is.
    PointHandler {
        acceptedDevices: PointerDevice.TouchScreen
        grabPermissions: PointerHandler.ApprovesTakeOverByAnything
        onActiveChanged: active ? screen.touch_down() : screen.touch_up()
    }

    Connections {
        target: screen
        function onHeader_collapsedChanged() {
            headerAnimation.to = screen.header_collapsed ? 90 : screen.expanded_header_height
            headerAnimation.restart()
        }
        function onHeader_animation_cancelled() { headerAnimation.stop() }
        function onUser_menu_requested() {
            if (userMenu.items.length === 0) {
                let rows = []
                for (const row of screen.user_menu_rows()) {
                    const label = row.label_text
                    row["on_release"] = function() { userMenu.dismiss(); screen.choose_menu_item(label) }
                    rows.push(row)
                }
                userMenu.items = rows
            }
            userMenu.open()
        }
    }
    onExpanded_header_heightChanged: if (!screen.header_collapsed && !headerAnimation.running) header.height = screen.expanded_header_height

    StackLayout {
        id: pages
        objectName: "home_pages"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: navigation.top
        currentIndex: screen.entry_index(screen.current_entry)

        Item {
            objectName: "feed_page"

            Item {
                id: header
                objectName: "profile_header"
                anchors.top: parent.top
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(parent.width, 350)
                height: screen.expanded_header_height
                clip: true
                // Without a user (before the first login) its frame would be empty black blocks.
                visible: screen.has_user

                NumberAnimation on height {
                    id: headerAnimation
                    running: false
                    duration: 350
                    easing.type: Easing.InOutCubic
                }

                Image {
                    objectName: "profile_image"
                    anchors.fill: parent
                    source: T.Images.source(screen.profile_image_url)
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                }
                Rectangle {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    height: 50
                    color: Qt.rgba(0, 0, 0, 0.7)
                }
                Rectangle {
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    width: 100
                    height: 100
                    color: "black"
                }
                Text {
                    objectName: "username"
                    anchors.left: parent.left
                    anchors.bottom: parent.bottom
                    anchors.right: avatar.left
                    height: 45
                    padding: 5
                    text: screen.username
                    textFormat: Text.PlainText
                    font.pixelSize: 22
                    verticalAlignment: Text.AlignVCenter
                    color: "white"
                }
                Image {
                    id: avatar
                    objectName: "avatar"
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: 5
                    width: 90
                    height: 90
                    source: T.Images.source(screen.avatar_url)
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                }
                // The settings button's square: rounded on every corner but the lower right.
                Item {
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    width: 36
                    height: 36
                    Rectangle {
                        anchors.fill: parent
                        radius: 20
                        color: "black"
                    }
                    Rectangle {
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        width: 20
                        height: 20
                        color: "black"
                    }
                }
                U.BetterButtonBehavior {
                    id: settingsButton
                    objectName: "settings_button"
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: 3
                    width: 30
                    height: 30
                    onOn_release: screen.open_user_menu()

                    Text {
                        anchors.centerIn: parent
                        text: U.Fonts.fa("gear")
                        font.family: U.Fonts.icon_family
                        font.pixelSize: 24
                        color: settingsButton.pressed ? U.Colors.accent : "white"
                    }
                }
            }

            UserHomeFeed {
                id: homeFeed
                objectName: "home_feed"
                anchors.top: header.bottom
                anchors.topMargin: 5
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: uploadStrip.top
                Component.onCompleted: screen.feed = homeFeed
            }

            // The strip under the feed that holds the upload button, 15 from the right and 20
            // above the bottom: the feed ends above it, so at no window size and no scroll
            // position does the button lie over a row (a "More" link at the right of a row
            // would otherwise sit right under it). Without the button the feed takes its place.
            Item {
                id: uploadStrip
                objectName: "upload_strip"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: uploadButton.visible ? uploadButton.height + 30 : 0

                FloatingActionButton {
                    id: uploadButton
                    objectName: "upload_button"
                    anchors.right: parent.right
                    anchors.rightMargin: 15
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 20
                    icon: "+"
                    label_text: "Upload logfile"
                    visible: screen.upload_supported
                    enabled: screen.upload_enabled
                    opacity: enabled ? 1 : 0.5
                    onOn_release: screen.open_events_browser()
                }
            }
        }
        Item {
            objectName: "following_host"
            Component.onCompleted: screen.set_tab_host("FOLLOWING", this)
        }
        Item {
            objectName: "events_host"
            Component.onCompleted: screen.set_tab_host("MY EVENTS", this)
        }
        Item {
            objectName: "tracks_host"
            Component.onCompleted: screen.set_tab_host("MY TRACKS", this)
        }
        Item {
            objectName: "devices_host"
            Component.onCompleted: screen.set_tab_host("MY DEVICES", this)
        }
    }

    Rectangle {
        id: navigation
        objectName: "bottom_navigation"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 56
        color: U.Colors.dark_background

        Row {
            anchors.fill: parent
            Repeater {
                model: screen.entries
                delegate: Item {
                    id: entry
                    required property var modelData
                    readonly property bool active: screen.current_entry === entry.modelData.name
                    objectName: "entry_" + entry.modelData.label
                    width: navigation.width / screen.entries.length
                    height: navigation.height

                    Column {
                        anchors.centerIn: parent
                        spacing: 2
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: U.Fonts.md(entry.modelData.icon)
                            font.family: U.Fonts.material_family
                            font.pixelSize: 22
                            color: entry.active ? U.Colors.accent : U.Colors.items_icon
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: entry.width - 4
                            textFormat: Text.PlainText
                            text: entry.modelData.label
                            font.pixelSize: 11
                            font.bold: entry.active
                            horizontalAlignment: Text.AlignHCenter
                            elide: Text.ElideRight
                            color: entry.active ? U.Colors.accent : "#d4d4d4"
                        }
                    }
                    TapHandler {
                        onTapped: screen.enter_entry(entry.modelData.name)
                    }
                }
            }
        }
    }

    FixedMDDropdownMenu {
        id: userMenu
        objectName: "user_menu"
        caller: settingsButton
        width_mult: 3.5
    }
}
