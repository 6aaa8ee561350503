import QtQuick
import QtQuick.Controls.Material
import Velmor.Uix
import Velmor.Uix.Impl as U
import Velmor.Dashboard
import Velmor.Dashboard.Impl as D
import Velmor.Screens.Impl as T

// The dashboard: the pages in their carousel with the arrows beside the playback bar, the page
// settings and lock button at the top right, the laps panel at the right edge and the alert bar
// at the bottom centre.
T.DashboardShell {
    id: shell

    carousel: carousel
    playback_bar: playback
    laps_panel: panel
    lock_button: lockButton
    alert_bar: alertBar
    page_toast: pageToast

    // Space the pages leave for the playback bar while it is expanded.
    readonly property real bar_room: playback.expanded && !playback.blocked ? playback.height : 0
    readonly property real arrows_lift: playback.layout_mode !== 0 ? bar_room : 0

    Rectangle {
        anchors.fill: parent
        // The theme's background with each component doubled.
        color: "#2a2a2a"
    }

    Item {
        id: pagesArea
        objectName: "pages_area"
        anchors.fill: parent
        anchors.leftMargin: 5
        anchors.topMargin: 5
        // Clear of the laps panel's handle at the right edge (20 wide), which would cover the
        // pages' right edge.
        anchors.rightMargin: 15
        anchors.bottomMargin: shell.bar_room > 0 ? shell.bar_room : 5

        D.AnalysisCarousel {
            id: carousel
            objectName: "pages_carousel"
            anchors.fill: parent
            anchors.margins: 10
        }
    }

    IconButton {
        objectName: "page_previous"
        // Pages stay put while the laps panel is out: its arrows go with it.
        visible: panel.is_hidden
        width: 45
        height: 45
        x: 15
        y: shell.height - height - 15 - shell.arrows_lift
        text: U.Fonts.fa("caret-left")
        onOn_release: shell.previous_page()
    }
    IconButton {
        objectName: "page_next"
        visible: panel.is_hidden
        width: 45
        height: 45
        x: shell.width - width - 15
        y: shell.height - height - 15 - shell.arrows_lift
        text: U.Fonts.fa("caret-right")
        onOn_release: shell.next_page()
    }

    DataPlaybackControl {
        id: playback
        objectName: "playback_bar"
        window_width: shell.width
        x: (shell.width - width) / 2
        y: shell.height - height
    }

    PreferencesLockComboButton {
        id: lockButton
        objectName: "preferences_lock_combo"
        x: shell.width - width - 20
        y: 20
    }

    Column {
        objectName: "alert_stack"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        PopupAlertView {
            id: alertBar
            objectName: "alert_bar"
        }
        Item {
            width: 1
            height: 50
        }
    }

    // The page's name on every page change: near the top, over the pages and under the
    // window's dialogs, clear of the playback bar and the alert bar.
    Toast {
        id: pageToast
        objectName: "page_toast"
        parent: shell
        z: 0
        at_top: true
    }

    FlyinPanel {
        id: panel
        objectName: "laps_panel"
        x: shell.width - width
        width: 250
        height: shell.height

        Item {
            objectName: "laps_content"
            LapsListView {
                objectName: "laps_list"
                anchors.fill: parent
                model: shell.laps_list_view
            }
            Text {
                objectName: "no_sessions"
                anchors.centerIn: parent
                visible: shell.no_sessions_visible
                text: "No sessions"
                color: Qt.rgba(1, 1, 1, 0.7)
                font.pixelSize: 16
            }
            GifProgressSpinner {
                objectName: "laps_spinner"
                anchors.centerIn: parent
                spinning: shell.laps_loading
            }
        }
        Rectangle {
            objectName: "laps_handle"
            width: 20
            height: 100
            color: Material.color(Material.BlueGrey)
            Text {
                anchors.centerIn: parent
                rotation: -90
                text: "Laps"
                color: "white"
                font.pixelSize: 14
            }
        }
    }
}
