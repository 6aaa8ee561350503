import QtQuick
import Velmor.Gauges.Impl as T
import Velmor.Uix.Impl as U

// The line chart's look: the graph (drawn by the gauge), the value box beside the cursor, and
// at the top left the x axis toggle with the cursor's x; pressing either toggles time and
// distance.
T.LineChartGauge {
    id: gauge

    implicitWidth: 400
    implicitHeight: 200
    axis_labels: true

    ChartValueBox { gauge: gauge }

    Row {
        objectName: "mode_toggle"
        x: 6
        y: 4
        spacing: 6
        ChartLabelButton {
            width: 30
            height: 30
            horizontalAlignment: Text.AlignHCenter
            font.family: U.Fonts.icon_family
            font.pixelSize: 20
            text: U.Fonts.fa(gauge.mode_icon)
            onPressed: gauge.toggle_mode()
        }
        ChartLabelButton {
            objectName: "x_value"
            width: 60
            height: 30
            text: gauge.x_value_text
            onPressed: gauge.toggle_mode()
        }
    }
}
