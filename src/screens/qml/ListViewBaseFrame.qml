import QtQuick
import Velmor.Uix
import Velmor.Uix.Impl as U
import Velmor.Screens.Impl as T

// The look of every service list: the notice (empty list or error) behind the paged recycling
// list, and the busy spinner in front.
Item {
    id: frame

    property T.ListViewBase list: null
    // Room below the last row for a button that floats over the list's bottom (the Join Event
    // button, a create button): scrolled to its end, the list shows its last row above it.
    property real floating_clearance: 0

    anchors.fill: parent

    Text {
        objectName: "notice"
        anchors.fill: parent
        leftPadding: 20
        rightPadding: 20
        text: frame.list ? frame.list.notice_text : ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        lineHeight: 1.2
        font.pixelSize: 20
        color: Qt.rgba(0.55, 0.55, 0.55, 1)
        opacity: frame.list && frame.list.notice_visible ? 1 : 0
    }

    U.HoverDynamicReloadRecycleView {
        id: recycle
        objectName: "recycle_view"
        anchors.fill: parent
        flickable: rows

        RecycleListView {
            id: rows
            objectName: "recycle_list"
            anchors.fill: parent
            anchors.leftMargin: frame.list ? frame.list.padding[0] : 0
            anchors.rightMargin: frame.list ? frame.list.padding[2] : 0
            topMargin: frame.list ? frame.list.padding[1] : 0
            bottomMargin: (frame.list ? frame.list.padding[3] : 0) + frame.floating_clearance
            spacing: frame.list ? frame.list.spacing : 0
            view: recycle
        }
        ReloadIndicator {
            objectName: "reload_indicator"
            progress: recycle.reload_trigger_progress
        }
        Component.onCompleted: if (frame.list) frame.list.list_items_recycleview = recycle
    }

    GifProgressSpinner {
        objectName: "spinner"
        anchors.centerIn: parent
        spinning: frame.list ? frame.list.spinning : false
    }

    onListChanged: if (frame.list) frame.list.list_items_recycleview = recycle
}
