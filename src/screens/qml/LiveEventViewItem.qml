import QtQuick
import QtQuick.Layouts
import Velmor.Uix
import Velmor.Uix.Impl as U
import Velmor.Screens.Impl as T

// A row of the live list: an event header, or one of its streaming devices indented below it,
// joined by tree lines. Titles and names are the service's text, shown plain.
T.ServiceRowBase {
    id: row

    property bool is_event: false
    property string title
    property string avatar_url
    property T.eventDeviceRow eventdevice
    property bool _last_eventdevice_in_list: false

    implicitWidth: 400
    implicitHeight: row.is_event ? 85 : 55

    // Tree lines, under the content.
    Rectangle {
        objectName: "tree_vertical"
        x: 39 - 1.25
        width: 2.5
        y: row.is_event ? row.height / 2 : 0
        height: row.is_event || row._last_eventdevice_in_list ? row.height / 2 : row.height
        color: "#363636"
    }
    Rectangle {
        objectName: "tree_stub"
        visible: !row.is_event
        x: 39
        y: row.height / 2 - 1.25
        width: 20
        height: 2.5
        color: "#363636"
    }

    ButtonBoxLayout {
        objectName: "primary_display_layer"
        x: row.is_event ? 0 : 68
        y: row.is_event ? 0 : 0
        width: row.is_event ? row.width : row.width - 68
        height: row.is_event ? row.height - 15 : row.height - 5
        spacing: 5
        onOn_release: {
            if (!row.parent_manager) return
            if (row.is_event) row.parent_manager.select_event(row.eventdevice.event_uri)
            else row.parent_manager.select_eventdevice(row.eventdevice)
        }

        Item {
            Layout.leftMargin: 10
            Layout.topMargin: 6
            Layout.bottomMargin: 6
            Layout.fillHeight: true
            Layout.preferredWidth: height
            PulseButtonAsyncImage {
                anchors.fill: parent
                source: T.Images.source(row.avatar_url)
                touch_behavior: row.is_event ? "process" : "ignore"
                onOn_release: if (row.is_event && row.parent_manager) row.parent_manager.select_user(row.eventdevice.user_uri)
            }
        }
        Text {
            objectName: "title"
            Layout.fillWidth: true
            Layout.fillHeight: true
            leftPadding: 10
            text: row.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: 16
            color: "#d4d4d4"
        }
        PulseLiveIndicatorIcon {
            visible: !row.is_event
            enabled: !row.is_event
        }
        ChevronGlyph { }
    }
}
