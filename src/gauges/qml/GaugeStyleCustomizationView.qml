import QtQuick
import Velmor.Gauges.Impl as T

// A styled gauge's "Settings" tab.
T.GaugeStyleCustomizationView {
    id: tab
    StyleTabContent {
        anchors.fill: parent
        tab: tab
    }
}
