import QtQuick
import Velmor.Uix as U
import Velmor.Gauges.Impl as T

// The map gauges' "Track" tab: the track browser in single selection.
T.TrackCustomizationView {
    id: tab

    U.TracksBrowser {
        objectName: "track_browser"
        anchors.fill: parent
        multi_select: false
        onOn_selected_tracks_updated: (ids) => tab.tracks_selected(ids)
    }
}
