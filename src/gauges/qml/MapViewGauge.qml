import QtQuick
import Velmor.Gauges.Impl as T

// The tile map view: the map (made by the gauge, filling it) and its source's attribution.
T.MapViewGauge {
    id: gauge

    implicitWidth: 300
    implicitHeight: 300

    Text {
        objectName: "attribution"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 2
        visible: text.length > 0
        textFormat: Text.PlainText
        text: gauge.attribution
        color: Qt.rgba(1, 1, 1, 0.7)
        style: Text.Outline
        styleColor: "black"
        font.pixelSize: 10
    }
}
