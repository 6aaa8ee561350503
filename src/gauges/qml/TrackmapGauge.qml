import QtQuick
import Velmor.Gauges.Impl as T

// The vector map view: the drawing (made by the gauge, at the back), the placeholder picture
// while no track is shown, the track's name at the bottom and the heat legend at the right.
T.TrackmapGauge {
    id: gauge

    implicitWidth: 300
    implicitHeight: 300

    Image {
        objectName: "placeholder"
        readonly property bool shown: !gauge.has_track && !gauge.unknown_track
        anchors.centerIn: parent
        width: gauge.width / 2
        height: gauge.height / 2
        fillMode: Image.PreserveAspectFit
        source: shown ? gauge.placeholder_source : ""
        opacity: shown ? 0.3 : 0
    }
    Text {
        objectName: "title"
        anchors.bottom: parent.bottom
        width: gauge.width
        height: gauge.height * 0.1
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        textFormat: Text.PlainText
        elide: Text.ElideRight
        text: gauge.title
        color: Qt.rgba(0.5, 0.5, 0.5, 1)
        style: Text.Outline
        styleColor: "black"
        font.pixelSize: Math.max(1, Math.min(20, height * 0.95))
    }
    Row {
        objectName: "legend_slot"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: 180
        height: 100
        HeatLegend {
            width: 150
            height: 100
            visible: gauge.heat_legend_visible
            min_value: gauge.heat_min
            max_value: gauge.heat_max
            title: gauge.heat_title
        }
        Item { width: 30; height: 100 }
    }
}
