pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Velmor.Uix as U
import Velmor.Screens.Impl as T

// The "Select Track" tab: the catalogued tracks near the log's trace, one chosen at a time.
// The list stands in for the toolkit's track browser; the browser takes its place with
// track_manager, current_location (mid_point), single selection and its selection event wired
// to tracks_selected.
T.TrackSelectorView {
    id: tab

    ListView {
        id: list
        objectName: "track_browser"
        anchors.fill: parent
        clip: true
        spacing: 5
        model: tab.browser_ready ? tab.nearby_tracks : []
        ScrollBar.vertical: ScrollBar { width: 10 }
        delegate: U.SelectableTrackViewItem {
            id: row
            required property var modelData
            required property int index
            width: list.width
            height: 100
            track: row.modelData
            index: row.index
            selected: row.modelData.track_id === tab.selected_track_id
            onOn_toggle_selection: tab.select_track_id(row.modelData.track_id)
        }
    }
}
