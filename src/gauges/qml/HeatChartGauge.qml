pragma ComponentBehavior: Bound
import QtQuick
import Velmor.Gauges.Impl as T
import Velmor.Uix.Impl as U

// The heat chart's look: each band's channel name at its left (the bands and the cursor line
// are drawn by the gauge), the value box beside the cursor, and at the top right the x axis
// toggle with the cursor's x (clear of the host's buttons at the right); pressing either
// toggles time and distance.
T.HeatChartGauge {
    id: gauge

    implicitWidth: 400
    implicitHeight: 200

    Repeater {
        model: gauge.band_names
        Text {
            required property int index
            required property string modelData
            readonly property real band_height: gauge.height / Math.max(1, gauge.band_names.length)
            x: 6
            y: index * band_height
            width: gauge.width - 12
            height: band_height
            verticalAlignment: Text.AlignVCenter
            textFormat: Text.PlainText
            elide: Text.ElideRight
            text: modelData
            color: "white"
            style: Text.Outline
            styleColor: "black"
            font.family: U.Fonts.family("bold")
            font.pixelSize: Math.max(1, Math.min(15, band_height * 0.8))
        }
    }

    ChartValueBox { gauge: gauge }

    Row {
        objectName: "mode_toggle"
        anchors.right: parent.right
        anchors.rightMargin: 50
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
