import QtQuick
import QtQuick.Layouts
import Velmor.Uix as UI
import Velmor.Uix.Impl as U
import Velmor.Screens.Impl as T

// The Tracks tab: the track browser and, sliding up over it, a venue's track and its public
// events.
T.TracksScreen {
    id: screen

    browser: track_browser
    event_list: venue_events
    clip: true

    UI.TracksBrowser {
        id: track_browser
        objectName: "track_browser"
        anchors.fill: parent
        anchors.leftMargin: 5
        anchors.rightMargin: 5
        anchors.topMargin: 10
        anchors.bottomMargin: 10
        multi_select: false
    }

    Rectangle {
        id: panel
        objectName: "venue_panel"
        width: parent.width
        height: Math.max(0, parent.height - 50)
        color: U.Colors.theme_background
        // Hidden below the screen while searching; otherwise it stands on the screen's bottom
        // edge and leaves the browser's search bar in view above it, the way back to the list.
        y: screen.search_shown ? screen.height : screen.height - height
        visible: y < screen.height
        Behavior on y { NumberAnimation { duration: 250; easing.type: Easing.InOutCubic } }

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 10
            spacing: 10
            UI.SelectableTrackViewItem {
                objectName: "venue_track"
                Layout.fillWidth: true
                Layout.preferredHeight: 100
                track: screen.venue_track
                selectable: false
                interactive: false
            }
            EventListView {
                id: venue_events
                objectName: "venue_events"
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: screen.width - 30
                Layout.fillHeight: true
                Layout.leftMargin: screen.event_list_padding[0]
                Layout.rightMargin: screen.event_list_padding[2]
                Layout.bottomMargin: screen.event_list_padding[3]
            }
        }
        // A touch on the panel brings it up and is handled as usual.
        TapHandler {
            grabPermissions: PointerHandler.ApprovesTakeOverByAnything
            gesturePolicy: TapHandler.DragThreshold
            onPressedChanged: if (pressed) screen.hide_search()
        }
    }
}
