import QtQuick
import Velmor.Gauges.Impl as T

// The middle of the car: differential, driver, engine, transmission and fuel cell.
Item {
    id: middle

    property T.OverviewPanel panel
    FrontRearDifferential {
        cx: 0.5; cy: 0.26; w_pct: 0.38; h_pct: 0.38
        panel: middle.panel
    }
    DriverView {
        cx: 0.22; cy: 0.5; w_pct: 0.33; h_pct: 0.24
        panel: middle.panel
    }
    VEngineWidget {
        cx: 0.5; cy: 0.85; w_pct: 0.56; h_pct: 0.58
        panel: middle.panel
    }
    FrontRearTransmission {
        cx: 0.5; cy: 0.63; w_pct: 0.28; h_pct: 0.26
        panel: middle.panel
    }
    FuelLevel {
        cx: 0.5; cy: 0.085; w_pct: 1.0; h_pct: 0.14
        panel: middle.panel
    }
}
