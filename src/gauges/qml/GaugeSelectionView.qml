pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Velmor.Gauges.Impl as T

// The "Gauge Type" tab: the gauge types, the current one marked.
T.GaugeSelectionView {
    id: view

    ListView {
        objectName: "gauge_list"
        anchors.fill: parent
        clip: true
        topMargin: 15
        model: view.rows
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { width: 15; policy: ScrollBar.AsNeeded }
        delegate: SelectableGaugeLabel {
            required property var modelData
            width: ListView.view.width
            index: modelData.index
            name: modelData.name
            selected: modelData.selected
            onGauge_selected_callback: i => view.gauge_selected(i)
        }
    }
}
