import QtQuick
import Velmor.Gauges.Impl as T

// The histogram's look: a translucent black ground under the laps' views (drawn by the gauge)
// and the caption along the bottom.
T.HistogramGauge {
    id: gauge

    implicitWidth: 300
    implicitHeight: 200

    Rectangle {
        anchors.fill: parent
        z: -1
        color: Qt.rgba(0, 0, 0, 0.5)
    }
    Text {
        objectName: "caption"
        anchors.bottom: parent.bottom
        width: parent.width
        height: parent.height * 0.1
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        textFormat: Text.PlainText
        elide: Text.ElideRight
        text: gauge.title
        color: "white"
        style: Text.Outline
        styleColor: "black"
        font.pixelSize: Math.max(1, Math.min(20, height * 0.95))
    }
}
