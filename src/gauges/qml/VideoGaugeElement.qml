import QtQuick
import Velmor.Gauges.Impl as T

// One lap's video: the picture (drawn by the element), a black cover until the element has
// found its lap's start and wherever the video has no picture, "No video" (with the player's
// message when the video does not play) and the lap's colour strip along the bottom.
T.VideoGaugeElement {
    id: element

    Rectangle {
        anchors.fill: parent
        color: "black"
        visible: !(element.video_available && element.initialization_completed)
    }
    Column {
        anchors.centerIn: parent
        width: parent.width - 16
        spacing: 6
        visible: !element.video_available
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 22
            text: "No video"
        }
        Text {
            width: parent.width
            visible: element.error_message.length > 0
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            color: Qt.rgba(1, 1, 1, 0.7)
            font.pixelSize: 13
            text: element.error_message
        }
    }
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 10
        color: element.lap_color
    }
}
