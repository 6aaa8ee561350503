import QtQuick
import Velmor.Gauges.Impl as T

// A left wheel: the tyre at the outside, the brake towards the middle of the car, the pressure
// over both.
Item {
    id: left_corner
    property T.OverviewGauge overview
    property T.HeatmapCorner corner
    TireCornerLeft {
        width: (parent.width - 10) * 0.8
        height: parent.height
        corner: left_corner.corner
        overview: left_corner.overview
    }
    BrakeCorner {
        x: (parent.width - 10) * 0.8 + 10
        width: (parent.width - 10) * 0.2
        height: parent.height
        corner: left_corner.corner
        align_left: true
    }
    TirePressureLabel {
        cx: 0.55
        element: left_corner.corner ? left_corner.corner.pressure : null
    }
}
