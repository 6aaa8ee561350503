import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmor.Uix
import Velmor.Screens.Impl as T

// One event: the owner's picture, the header with the track outline, the competitors and the
// Join Event button over them.
T.EventScreen {
    id: screen

    eventdevice_list: competitors

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            objectName: "event_image_area"
            Layout.fillWidth: true
            Layout.preferredHeight: screen.height * 0.5

            // The owner's picture as wide as the screen allows, up to 1.777 times its height;
            // the placeholder under it shows until it has loaded.
            Image {
                anchors.centerIn: parent
                width: Math.min(parent.width, parent.height * 1.777)
                height: parent.height
                fillMode: Image.PreserveAspectFit
                visible: photo.status !== Image.Ready
                source: T.Images.source(screen.blank_image_url)
            }
            Image {
                id: photo
                objectName: "event_image"
                anchors.centerIn: parent
                width: Math.min(parent.width, parent.height * 1.777)
                height: parent.height
                fillMode: Image.PreserveAspectFit
                asynchronous: true
                source: T.Images.source(screen.event_image_url)
            }
        }

        Rectangle {
            id: header
            objectName: "event_header"
            Layout.fillWidth: true
            Layout.preferredHeight: 100
            color: Material.primary
            z: 1

            Column {
                x: 10
                y: 10
                width: parent.width * 0.7
                height: parent.height - 20
                Label {
                    objectName: "event_name"
                    width: parent.width
                    height: parent.height * 0.8
                    text: screen.event_name
                    textFormat: Text.PlainText
                    font.pixelSize: Math.max(1, height * 0.35)
                    wrapMode: Text.Wrap
                    verticalAlignment: Text.AlignVCenter
                }
                Label {
                    objectName: "event_date_venue"
                    width: parent.width
                    height: parent.height * 0.2
                    text: screen.event_date + "   " + screen.venue_name
                    textFormat: Text.PlainText
                    font.pixelSize: Math.max(1, height)
                    elide: Text.ElideRight
                }
            }

            ClickRaceTrackView {
                objectName: "event_track"
                readonly property real side: Math.min(screen.width / 4, 200)
                width: side
                height: side
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 10
                simplified_view: true
                // On the header's primary colour the outline is drawn light.
                track_color: "#eceff1"
                track: screen.track
                onOn_release: screen.track_released()
            }
        }

        HSeparator {
            Layout.fillWidth: true
            Layout.preferredHeight: 20
            text: "Competitors"
        }

        EventdeviceListView {
            id: competitors
            objectName: "competitors"
            Layout.fillWidth: true
            Layout.fillHeight: true
            // The last competitor scrolls clear of the Join Event button over the list.
            floating_clearance: joinButton.height + screen.height * 0.05 + 5
        }
    }

    AddDeviceButton {
        id: joinButton
        objectName: "join_button"
        z: 2
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: parent.height * 0.05
        onOn_release: screen.open_add_device_dialog()
    }
}
