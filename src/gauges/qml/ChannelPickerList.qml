pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Velmor.Gauges.Impl as T

// The scrolling list of a channel picker (SelectableChannelRecycleBoxLayout): rows 56 high with
// 15 above the first, a 15 wide bar, and the row actions passed to the picker unchanged.
ListView {
    id: list

    property T.BaseChannelGaugeCustomizationView picker: null

    objectName: "channel_list"
    clip: true
    topMargin: 15
    model: list.picker ? list.picker.rows : []
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar { width: 15; policy: ScrollBar.AsNeeded }
    onCountChanged: if (list.picker) list.contentY = -list.topMargin + (1 - list.picker.scroll_position) * Math.max(0, list.contentHeight - list.height + list.topMargin)

    delegate: SelectableChannelLabel {
        required property var modelData
        width: ListView.view.width
        text: modelData.text
        index: modelData.index
        channel: modelData.channel
        selected: modelData.selected
        onCheckbox_pressed: (i, sel) => sel ? list.picker.channel_deselected(i, sel) : list.picker.channel_selected(i, sel)
        onCog_pressed: i => list.picker.channel_customize(i)
    }
}
