import QtQuick
import Velmor.Gauges.Impl as T

// The analog gauge's "Settings" tab.
T.AnalogGaugeCustomizationView {
    id: tab
    StyleTabContent {
        anchors.fill: parent
        tab: tab
    }
}
