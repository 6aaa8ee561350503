import QtQuick
import Velmor.Gauges.Impl as T

// The scatter plot's look: the note behind the plot area, the area's translucent black ground
// (the grid and the dots are drawn by the gauge, clipped to the area), the x caption at its
// bottom, the y caption turned up at its left and the heat legend at its right.
T.ScatterplotGauge {
    id: gauge

    implicitWidth: 300
    implicitHeight: 300

    Text {
        objectName: "note"
        anchors.centerIn: parent
        z: -2
        textFormat: Text.PlainText
        text: gauge.gauge_note
        color: "white"
        font.pixelSize: 15
    }
    Item {
        id: area
        z: -1
        x: gauge.plot_area.x
        y: gauge.plot_area.y
        width: gauge.plot_area.width
        height: gauge.plot_area.height

        Rectangle {
            anchors.fill: parent
            color: Qt.rgba(0, 0, 0, 0.5)
        }
    }
    Item {
        x: area.x
        y: area.y
        width: area.width
        height: area.height

        Text {
            objectName: "x_caption"
            anchors.bottom: parent.bottom
            width: parent.width
            height: 20
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            textFormat: Text.PlainText
            elide: Text.ElideMiddle
            text: gauge.x_axis_label
            color: "white"
            style: Text.Outline
            styleColor: "black"
            font.pixelSize: Math.max(1, Math.min(16, height * 0.8))
        }
        Item {
            width: 20
            height: parent.height
            Text {
                objectName: "y_caption"
                anchors.centerIn: parent
                width: Math.max(100, parent.height - 40)
                height: 20
                rotation: -90
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                text: gauge.y_axis_label
                color: "white"
                style: Text.Outline
                styleColor: "black"
                font.pixelSize: Math.max(1, Math.min(16, parent.width * 0.8))
            }
        }
        Row {
            objectName: "legend_slot"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 180
            height: 100
            HeatLegend {
                width: 150
                height: 100
                visible: gauge.heat_visible
                disabled: !gauge.heat_visible
                min_value: gauge.heat_min
                max_value: gauge.heat_max
                title: gauge.heat_title
            }
            Item { width: 30; height: 100 }
        }
    }
}
