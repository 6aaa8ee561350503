import QtQuick
import Velmor.Gauges.Impl as T

// The video gauge: its elements (made and placed by the gauge) and, while there are none, the
// words "No video loaded"; on a phone only the notice that video is not played there.
T.VideoGauge {
    id: gauge

    implicitWidth: 400
    implicitHeight: 225

    Text {
        anchors.fill: parent
        visible: gauge.empty || gauge.mobile
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 22
        text: gauge.mobile ? "Video not available on mobile" : "No video loaded"
    }
}
