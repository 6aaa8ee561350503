import QtQuick
import Velmor.Gauges.Impl as T

// The stand-in of a gauge type that is not built yet: the type's name on a dashed frame.
T.PlaceholderGauge {
    id: gauge

    implicitWidth: 200
    implicitHeight: 200

    Rectangle {
        anchors.fill: parent
        anchors.margins: 4
        color: "transparent"
        border.color: Qt.rgba(1, 1, 1, 0.25)
        border.width: 1
        radius: 8
    }
    Text {
        anchors.centerIn: parent
        width: parent.width - 16
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        color: Qt.rgba(1, 1, 1, 0.6)
        font.pixelSize: Math.max(10, Math.min(gauge.width, gauge.height) * 0.07)
        text: gauge.type_key + "\nNOT BUILT YET"
    }
}
