pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Velmor.Uix as U

// The channel review list: one row per item, the row class chosen by the item's "viewclass"; a
// wheel notch scrolls 114.
ListView {
    id: list

    // Set by the user on a row or on the additional section's header.
    signal row_toggled(int display_index, bool selected)
    signal section_toggled(bool selected)

    function scroll_to_top() { list.positionViewAtBeginning() }

    // A tick replaces the rows, which resets the view: the scroll position a tick was made at
    // comes back once the new rows are laid out.
    property real kept_content_y: -1
    onRow_toggled: kept_content_y = contentY
    onSection_toggled: kept_content_y = contentY
    onModelChanged: {
        if (kept_content_y < 0) return
        const y = kept_content_y
        kept_content_y = -1
        forceLayout()
        contentY = Math.max(originY, Math.min(y, originY + contentHeight - height))
    }

    clip: true
    boundsBehavior: Flickable.StopAtBounds
    flickableDirection: Flickable.VerticalFlick
    ScrollBar.vertical: ScrollBar { width: 8; policy: ScrollBar.AsNeeded }

    // Over the rows, taking only the wheel.
    U.WheelScroller {
        objectName: "scroll_wheel"
        parent: list
        anchors.fill: parent
        z: 1
        flickable: list
    }

    delegate: Item {
        id: slot
        required property var modelData
        required property int index
        readonly property bool header: slot.modelData.viewclass === "ChannelNormalizationPreviewHeaderItem"
        width: list.width
        height: 48

        ChannelNormalizationPreviewItem {
            anchors.fill: parent
            visible: !slot.header
            index: slot.modelData.index
            display_index: slot.index
            original_text: slot.modelData.original_text
            normalized_text: slot.modelData.normalized_text
            include_selected: slot.modelData.include_selected
            include_disabled: slot.modelData.include_disabled
            onToggled: (display_index, selected) => list.row_toggled(display_index, selected)
            onSection_toggled: selected => list.section_toggled(selected)
        }
        ChannelNormalizationPreviewHeaderItem {
            anchors.fill: parent
            visible: slot.header
            section_title: slot.modelData.section_title
            include_selected: slot.modelData.include_selected
            include_indeterminate: slot.modelData.include_indeterminate
            include_disabled: slot.modelData.include_disabled
            bulk_toggle_section: slot.header ? slot.modelData.bulk_toggle_section : ""
            onSection_toggled: selected => list.section_toggled(selected)
        }
    }
}
