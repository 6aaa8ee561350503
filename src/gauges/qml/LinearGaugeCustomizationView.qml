import QtQuick
import Velmor.Gauges.Impl as T

// The linear gauge's "Settings" tab.
T.LinearGaugeCustomizationView {
    id: tab
    StyleTabContent {
        anchors.fill: parent
        tab: tab
    }
}
