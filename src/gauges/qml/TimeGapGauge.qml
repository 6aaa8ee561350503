import QtQuick
import Velmor.Gauges.Impl as T

// The time gap chart's look: the graph (drawn by the gauge), the value box with the gap of each
// lap at the cursor, and at the top left of the plot (right of the y labels) the cursor's distance.
T.TimeGapGauge {
    id: gauge

    implicitWidth: 400
    implicitHeight: 200
    axis_labels: true

    ChartValueBox { gauge: gauge }

    ChartLabelButton {
        objectName: "x_value"
        x: gauge.plot_left + 6
        y: 4
        width: 60
        height: 30
        text: gauge.x_value_text
    }
}
