import QtQuick
import Velmor.Uix
import Velmor.Uix.Impl as U
import Velmor.Screens.Impl as T

// The home feed: a busy spinner behind the recycling list of live devices, tracks and events.
// Pulling the list down builds the feed again.
T.HomeFeedListView {
    id: feed

    implicitWidth: 400
    implicitHeight: 600

    GifProgressSpinner {
        objectName: "spinner"
        width: 75
        height: 75
        anchors.centerIn: parent
        spinning: feed.spinning
    }

    U.ReloadRecycleView {
        id: recycle
        objectName: "recycle_view"
        anchors.fill: parent
        flickable: rows
        records: feed.rows
        onOn_reload: feed.rebuild_in_place()

        RecycleListView {
            id: rows
            objectName: "recycle_list"
            anchors.fill: parent
            anchors.leftMargin: feed.padding[0]
            anchors.rightMargin: feed.padding[2]
            topMargin: feed.padding[1]
            bottomMargin: feed.padding[3]
            spacing: 5
            boundsBehavior: Flickable.StopAtBounds
            view: recycle
            onContentYChanged: {
                const range = contentHeight + topMargin + bottomMargin - height
                const scrolled = contentY + topMargin
                feed.set_scroll_position(range > 0 ? 1 - scrolled / range : 1)
            }
        }
        ReloadIndicator {
            objectName: "reload_indicator"
            progress: recycle.reload_trigger_progress
        }
    }
}
