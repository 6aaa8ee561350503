import QtQuick
import Velmor.Gauges.Impl as T

// The driver: the helmet, the heart rate over it and the place of the driver's details.
OverviewPlaced {
    id: driver
    property T.OverviewPanel panel
    DriverHelmet {
        width: parent.width
        height: parent.height * 0.85
    }
    Heartbeat {
        cx: 0.5; cy: 0.35; w_pct: 0.78; h_pct: 0.78
        panel: driver.panel
    }
    DriverInfo {
    }
}
