pragma ComponentBehavior: Bound
import QtQuick
import Velmor.Uix as U
import Velmor.Screens.Impl as T

// The "Select Track" tab: the track browser in single selection. On the first entry the tab
// hands it the catalogue and the trace's mid point as its location; every change of its
// selection goes to tracks_selected.
T.TrackSelectorView {
    id: tab

    U.TracksBrowser {
        objectName: "track_browser"
        anchors.fill: parent
        multi_select: false
        onOn_selected_tracks_updated: (ids) => tab.tracks_selected(ids)
    }
}
