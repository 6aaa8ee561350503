import QtQuick
import Velmor.Gauges.Impl as T

// The bitmap gauge: the picture is drawn by the gauge itself; a refused picture says why.
T.BitmapGauge {
    id: gauge

    implicitWidth: 300
    implicitHeight: 300

    Text {
        anchors.fill: parent
        anchors.margins: 8
        visible: gauge.message.length > 0
        text: gauge.message
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: "white"
        font.pixelSize: 16
    }
}
