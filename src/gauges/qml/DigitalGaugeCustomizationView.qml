import QtQuick
import Velmor.Gauges.Impl as T

// The digital gauge's "Settings" tab.
T.DigitalGaugeCustomizationView {
    id: tab
    StyleTabContent {
        anchors.fill: parent
        tab: tab
    }
}
