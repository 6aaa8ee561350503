import QtQuick
import QtQuick.Layouts
import Velmor.Uix
import Velmor.Uix.Impl as U
import Velmor.Screens.Impl as T

// The row of a device or an event device: avatar, name, live dot and a trailing icon over the
// hidden edit and delete buttons. The name is the service's text and shows as plain text.
// A row shows a competitor (eventdevice) or, without one, a device of the user's (device).
T.EditableViewItemBase {
    id: row

    property T.eventDeviceRow eventdevice
    property T.deviceRow device
    property string avatar_url
    property bool is_livestreaming: false
    property bool interactive: true
    property string view_mode: "DEFAULT"
    property bool show_upload_button: false
    readonly property bool is_competitor: !row.eventdevice.is_null
    readonly property string device_name: row.is_competitor ? row.eventdevice.name : row.device.name
    // The competitor number ("" for a device or a competitor without one).
    readonly property string comp_number: row.eventdevice.comp_number
    // How far the content layer is slid left to show the buttons: the avatar, the number and
    // the name keep their place (the layer's right end moves, the name gives up its tail), so
    // that the row still reads as the same record.
    readonly property real slid: Math.max(0, -content.x)

    implicitWidth: 400
    implicitHeight: 50
    height: 50
    // The slid layer is drawn inside the row, not over the list's margin.
    clip: true

    function release_content() {
        if (!row.interactive || row._is_interaction_blocked()) return
        if (row.parent_manager) row.parent_manager.select_eventdevice(row.eventdevice)
    }

    onEventdeviceChanged: row.refresh_view_layout()
    onDeviceChanged: row.refresh_view_layout()

    U.HoverBehavior {
        hover_mode: "all"
        onOn_hover_enter: row.hover_enter()
        onOn_hover_leave: row.hover_leave()
    }

    RowManageButtons {
        objectName: "manage_buttons"
        row: row
        show_upload: row.show_upload_button
        onUpload_pressed: if (row.parent_manager) row.parent_manager.upload_logfile(row.eventdevice)
        onEdit_pressed: {
            if (!row.parent_manager) return
            if (row.is_competitor) row.parent_manager.edit_eventdevice(row.eventdevice)
            else row.parent_manager.edit_device(row.device)
        }
        onDelete_pressed: {
            if (!row.parent_manager) return
            if (row.is_competitor) row.parent_manager.delete_eventdevice(row.eventdevice)
            else row.parent_manager.delete_device(row.device)
        }
    }

    ButtonBoxLayout {
        id: content
        objectName: "primary_display_layer"
        width: row.width
        height: row.height
        spacing: 5
        touch_behavior: !row.mobile && !row.interactive ? "grab" : "process"
        onOn_release: row.release_content()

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
                touch_behavior: "grab"
            }
        }
        Rectangle {
            objectName: "comp_number"
            visible: row.comp_number.length > 0
            Layout.leftMargin: 10
            Layout.alignment: Qt.AlignVCenter
            Layout.preferredHeight: 24
            Layout.preferredWidth: Math.max(24, number_text.implicitWidth + 12)
            radius: 4
            color: "#3a3a3a"
            Text {
                id: number_text
                anchors.centerIn: parent
                text: "#" + row.comp_number
                textFormat: Text.PlainText
                font.pixelSize: 14
                font.bold: true
                color: "#d4d4d4"
            }
        }
        Text {
            objectName: "name"
            Layout.fillWidth: true
            Layout.fillHeight: true
            leftPadding: 10
            text: row.device_name
            textFormat: Text.PlainText
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: 16
            color: "#d4d4d4"
        }
        PulseLiveIndicatorIcon {
            objectName: "live_icon"
            visible: row.is_livestreaming
            enabled: row.is_livestreaming
        }
        Text {
            objectName: "trailing_icon"
            Layout.preferredWidth: row.view_mode === "UPLOAD" ? 25 : 20
            Layout.preferredHeight: 40
            Layout.rightMargin: 10
            visible: row.interactive
            text: U.Fonts.md(row.view_mode === "UPLOAD" ? "cloud-upload-outline" : (row.interactive ? "chevron-right" : "blank"))
            font.family: U.Fonts.material_family
            font.pixelSize: row.view_mode === "UPLOAD" ? 25 : 30
            verticalAlignment: Text.AlignVCenter
            color: U.Colors.items_icon
        }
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
