import QtQuick
import QtQuick.Controls
import Velmor.Uix as U
import Velmor.Screens.Impl as T

// The "Recalculation" tab: the track's outline with a white dot where the run stands, the laps
// counted in large figures and the run's message below.
T.RecalculationProgressView {
    id: tab

    track_view: drawing

    U.RaceTrackView {
        id: drawing
        objectName: "progress_track"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: figures.top
        anchors.bottomMargin: 10
    }
    Column {
        id: figures
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        spacing: 4

        Label {
            objectName: "progress_value"
            width: parent.width
            height: 110
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            textFormat: Text.PlainText
            font.pixelSize: 100
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 24
            text: tab.value_text
        }
        Label {
            objectName: "progress_message"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
            font.pixelSize: 16
            elide: Text.ElideRight
            text: tab.message
        }
    }
}
