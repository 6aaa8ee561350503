import QtQuick
import Velmor.Gauges.Impl as T
import Velmor.Uix.Impl as U

// A value that changes with every sample: bold, fitted inside its box by scale. The label
// only places it: the car's label layer (OverviewLabels) draws the texts of all its labels.
T.OverviewLabel {
    property real size_pct: 1.0
    font.family: U.Fonts.regular_family
    font.bold: true
    font.pixelSize: Math.max(1, height * size_pct)
    color: "black"
    horizontal_alignment: Text.AlignHCenter
}
