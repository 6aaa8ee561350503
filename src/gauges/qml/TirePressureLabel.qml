import QtQuick
import Velmor.Gauges.Impl as T

// The tyre pressure: the value over its units, both centred.
OverviewPlaced {
    id: pressure_label
    property T.OverviewElement element
    h_pct: 0.18
    visible: element !== null && element.enabled
    Column {
        anchors.fill: parent
        OverviewFieldLabel {
            objectName: "pressure"
            width: parent.width
            height: parent.height / 2
            size_pct: 0.9
            element: pressure_label.element
        }
        Text {
            width: parent.width
            height: parent.height / 2
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            textFormat: Text.PlainText
            font.bold: true
            font.pixelSize: Math.max(1, height * 0.9)
            text: pressure_label.element ? pressure_label.element.units : ""
        }
    }
}
