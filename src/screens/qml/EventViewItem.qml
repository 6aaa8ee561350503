import QtQuick
import QtQuick.Layouts
import Velmor.Uix
import Velmor.Uix.Impl as U
import Velmor.Screens.Impl as T

// The row of an event: the owner's avatar, title, dates and venue, and the outline of its
// track, over the hidden edit and delete buttons. Titles are the service's text, shown plain.
T.EditableViewItemBase {
    id: row

    property T.eventRow event
    property string avatar_url
    property string title
    property string start_time
    property string end_time
    property string venue_name
    property var track: null
    property string view_mode: "DEFAULT"
    readonly property bool has_track: row.track !== null && row.track !== undefined
    readonly property string dates_text: row.end_time !== "" ? row.start_time + " - " + row.end_time : row.start_time

    implicitWidth: 400
    implicitHeight: 90
    height: 90

    function release_row() {
        if (row._is_interaction_blocked()) return
        if (row.parent_manager) row.parent_manager.select_event(row.event.uri)
    }
    function release_avatar() {
        if (row._is_interaction_blocked()) return
        if (row.parent_manager) row.parent_manager.select_user(row.event.user_uri)
    }
    function release_track() {
        if (!row.has_track || row._is_interaction_blocked()) return
        if (row.parent_manager) row.parent_manager.select_venue(row.event.venue_uri)
    }

    onEventChanged: row.refresh_view_layout()

    U.HoverBehavior {
        hover_mode: "all"
        onOn_hover_enter: row.hover_enter()
        onOn_hover_leave: row.hover_leave()
    }

    RowManageButtons {
        objectName: "manage_buttons"
        row: row
        onEdit_pressed: if (row.parent_manager) row.parent_manager.edit_event(row.event)
        onDelete_pressed: if (row.parent_manager) row.parent_manager.delete_event(row.event)
    }

    // How far the content layer is slid left to show the buttons: the avatar and the texts keep
    // their place (the layer's right end moves, the texts give up their tails).
    readonly property real slid: Math.max(0, -content.x)
    // The slid layer is drawn inside the row, not over the list's margin.
    clip: true

    ButtonBoxLayout {
        id: content
        objectName: "primary_display_layer"
        width: row.width
        height: row.height
        spacing: 5
        onOn_release: row.release_row()

        Item {
            Layout.leftMargin: 10 + row.slid
            Layout.topMargin: 6
            Layout.bottomMargin: 6
            Layout.fillHeight: true
            Layout.preferredWidth: height
            PulseButtonAsyncImage {
                objectName: "avatar"
                anchors.fill: parent
                source: T.Images.source(row.avatar_url)
                touch_behavior: row.view_mode === "UPLOAD" ? "grab" : "process"
                onOn_release: if (row.view_mode !== "UPLOAD") row.release_avatar()
            }
        }
        Column {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.topMargin: 6
            Layout.bottomMargin: 6
            leftPadding: 10
            Text {
                objectName: "title"
                width: parent.width - 10
                height: parent.height * 0.4
                text: row.title
                textFormat: Text.PlainText
                // Names often begin alike ("Harrowmere ..."): a narrow row draws the name
                // smaller and on two lines rather than cut it, and cuts only what still does not
                // fit.
                fontSizeMode: Text.Fit
                minimumPixelSize: 11
                wrapMode: Text.Wrap
                maximumLineCount: 2
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                font.bold: true
                font.pixelSize: 16
                color: "#d4d4d4"
            }
            Text {
                objectName: "dates"
                width: parent.width - 10
                height: parent.height * 0.3
                text: row.dates_text
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 14
                color: "#d4d4d4"
            }
            Text {
                objectName: "venue"
                width: parent.width - 10
                height: parent.height * 0.3
                text: row.venue_name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 14
                color: "#d4d4d4"
            }
        }
        PulseButtonRaceTrackView {
            objectName: "track_outline"
            Layout.preferredWidth: 60
            Layout.preferredHeight: 60
            track: row.track
            touch_behavior: row.view_mode === "UPLOAD" || !row.has_track ? "grab" : "process"
            onOn_release: if (row.view_mode !== "UPLOAD") row.release_track()
        }
        ChevronGlyph { }
    }

    PrivateBadge {
        objectName: "private_badge"
        x: content.x + row.slid
        y: 0
        visible: row.private
    }

    RowContentMover {
        row: row
        content: content
    }
}
