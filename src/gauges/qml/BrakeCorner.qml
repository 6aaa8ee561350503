import QtQuick
import Velmor.Gauges.Impl as T

// The brake block and its value, written towards the middle of the car.
Item {
    id: brake_corner
    property T.HeatmapCorner corner
    property bool align_left: true
    T.BrakeHeatGauge {
        objectName: "brake"
        width: parent.width * 0.5
        height: parent.height * 0.3
        anchors.centerIn: parent
        element: brake_corner.corner ? brake_corner.corner.brake : null
    }
    OverviewFieldLabel {
        objectName: "brake_label"
        width: parent.width * 2.5
        height: parent.height * 0.2
        x: parent.width * (brake_corner.align_left ? 2.2 : -1.2) + parent.width / 2 - width / 2
        y: (parent.height - height) / 2
        size_pct: 0.9
        horizontal_alignment: brake_corner.align_left ? Text.AlignLeft : Text.AlignRight
        visible: brake_corner.corner !== null && brake_corner.corner.brake.enabled
        element: brake_corner.corner ? brake_corner.corner.brake : null
        color: "white"
    }
}
