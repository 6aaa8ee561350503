import QtQuick
import Velmor.Gauges.Impl as T

// The heat legend: the maximum, the title and the minimum right-aligned in a column, and the
// colour strip, 20 wide, over the full height at the right.
T.HeatLegend {
    id: legend

    implicitWidth: 150
    implicitHeight: 100

    component LegendLabel: Text {
        width: parent.width
        horizontalAlignment: Text.AlignRight
        verticalAlignment: Text.AlignVCenter
        textFormat: Text.PlainText
        elide: Text.ElideLeft
        color: "white"
        style: Text.Outline
        styleColor: "black"
        font.pixelSize: 14
    }

    Item {
        id: labels
        anchors.left: parent.left
        anchors.right: strip.left
        anchors.rightMargin: 10
        height: parent.height
        LegendLabel { objectName: "max"; height: 20; text: legend.max_text }
        LegendLabel { objectName: "title"; y: (labels.height - height) / 2; height: 20; text: legend.title }
        LegendLabel { objectName: "min"; y: labels.height - height; height: 20; text: legend.min_text }
    }
    Rectangle {
        id: strip
        anchors.right: parent.right
        width: 20
        height: parent.height
        visible: !legend.disabled
        // The heat colours are linear between these four, so the strip shows them exactly.
        gradient: Gradient {
            GradientStop { position: 0.0; color: legend.strip_color(1.0) }
            GradientStop { position: 1 / 3; color: legend.strip_color(2 / 3) }
            GradientStop { position: 2 / 3; color: legend.strip_color(1 / 3) }
            GradientStop { position: 1.0; color: legend.strip_color(0.0) }
        }
    }
}
