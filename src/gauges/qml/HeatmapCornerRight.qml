import QtQuick
import Velmor.Gauges.Impl as T

// A right wheel: the brake towards the middle of the car, the tyre at the outside, the pressure
// over both.
Item {
    id: right_corner
    property T.OverviewGauge overview
    property T.HeatmapCorner corner
    BrakeCorner {
        width: (parent.width - 10) * 0.2
        height: parent.height
        corner: right_corner.corner
        align_left: false
    }
    TireCornerRight {
        x: (parent.width - 10) * 0.2 + 10
        width: (parent.width - 10) * 0.8
        height: parent.height
        corner: right_corner.corner
        overview: right_corner.overview
    }
    TirePressureLabel {
        cx: 0.45
        element: right_corner.corner ? right_corner.corner.pressure : null
    }
}
