pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Velmor.Dashboard.Impl as T

// Every channel with alert rules, one summary row each, then the add item that offers a channel
// without rules.
T.AlertRulesList {
    id: list

    objectName: "alert_rules_list"

    Flickable {
        objectName: "channel_rows"
        anchors.fill: parent
        contentHeight: box.implicitHeight + 20
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { width: 15; policy: ScrollBar.AsNeeded }

        Column {
            id: box
            x: 20
            y: 5
            width: list.width - 40
            Repeater {
                model: list.channels
                delegate: AlertRulesSummaryRecycleItem {
                    width: box.width
                    owner: list
                }
            }
            AddItemView {
                width: box.width
                title: list.channel_count === 0 ? "Add Channel" : ""
                onOn_select: list.add_channel()
            }
        }
    }
}
