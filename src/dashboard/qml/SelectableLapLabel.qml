import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmor.Uix.Impl as UI

// One row of the laps list. EVENT and EVENTDEVICE rows: the owner's or the device's avatar, the
// title, the live marker while the device streams and the delete button; a touch released on
// the row outside the delete button opens the event or the driver. LAP rows: the title and the
// tick box, the row painted in the lap's colour while ticked. NOTE rows: the text alone.
// Titles are the service's text, shown plain.
Rectangle {
    id: row

    property string kind: "NOTE"
    property string title
    property bool live: false
    property bool selected: false
    property color lap_color: "transparent"
    property url avatar

    // The tick box asks for this state; the list decides and row.selected follows.
    signal tick_requested(bool ticked)
    signal delete_pressed()
    signal row_released()

    readonly property bool is_lap: row.kind === "LAP"
    readonly property bool is_header: row.kind === "EVENT" || row.kind === "EVENTDEVICE"
    readonly property real right_padding: 25

    implicitWidth: 250
    height: row.kind === "EVENT" ? 60 : row.kind === "EVENTDEVICE" ? 50 : 30
    color: row.kind === "EVENT" ? Qt.rgba(0.3, 0.3, 0.3, 1)
         : row.kind === "EVENTDEVICE" ? Qt.rgba(0.2, 0.2, 0.2, 1)
         : row.is_lap && row.selected ? row.lap_color : "transparent"

    // Under the row's parts, so the delete button and the tick box take their own touches.
    MouseArea {
        objectName: "open_area"
        width: Math.max(0, row.width - delete_button.width - row.right_padding)
        height: row.height
        enabled: row.is_header
        onClicked: row.row_released()
    }

    RowLayout {
        anchors.fill: parent
        anchors.rightMargin: row.right_padding
        spacing: 5

        Item {
            objectName: "image_box"
            Layout.preferredWidth: 40
            Layout.fillHeight: true
            Image {
                objectName: "avatar"
                anchors.fill: parent
                anchors.margins: 4
                visible: row.is_header
                source: row.is_header ? row.avatar : ""
                asynchronous: true
                fillMode: Image.PreserveAspectFit
                sourceSize.width: 80
                sourceSize.height: 80
            }
        }
        Text {
            objectName: "title"
            Layout.fillWidth: true
            Layout.fillHeight: true
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            // An event's title may take two lines of its taller row.
            wrapMode: row.kind === "EVENT" ? Text.Wrap : Text.NoWrap
            maximumLineCount: row.kind === "EVENT" ? 2 : 1
            textFormat: Text.PlainText
            color: "white"
            font.family: UI.Fonts.regular_family
            font.pixelSize: row.kind === "EVENT" ? 16 : 14
            font.bold: row.kind === "EVENT"
            text: row.title
        }
        Text {
            objectName: "live_indicator"
            Layout.preferredWidth: row.live ? 25 : 0
            Layout.fillHeight: true
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.family: UI.Fonts.icon_family
            font.pixelSize: 18
            color: UI.Colors.happy
            textFormat: Text.PlainText
            text: row.live ? UI.Fonts.fa("square-caret-right") : ""
        }
        Text {
            id: delete_button
            objectName: "delete_button"
            Layout.preferredWidth: row.is_header ? 25 : 0
            Layout.preferredHeight: 25
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.family: UI.Fonts.icon_family
            font.pixelSize: 18
            color: UI.Colors.error
            textFormat: Text.PlainText
            text: row.is_header ? UI.Fonts.fa("xmark") : ""
            MouseArea {
                anchors.fill: parent
                enabled: row.is_header
                onClicked: row.delete_pressed()
            }
        }
        CheckBox {
            objectName: "tick_box"
            Layout.preferredWidth: row.is_lap ? 20 : 0
            Layout.preferredHeight: 20
            visible: row.is_lap
            enabled: row.is_lap
            padding: 0
            Material.accent: UI.Colors.accent
            // The list may refuse a tick (at most three): the box only shows row.selected.
            checkable: false
            checked: row.selected
            onClicked: row.tick_requested(!row.selected)
        }
    }
}
