pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Velmor.Dashboard.Impl as T

// The rule list ("rule_list"): one summary row per rule (ten at most), then the add item while
// there are fewer than 10 rules.
Item {
    id: screen

    property T.AlertRulesView view: null

    objectName: "rule_list"

    Flickable {
        objectName: "rule_rows"
        anchors.fill: parent
        contentHeight: box.implicitHeight + 20
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { width: 15; policy: ScrollBar.AsNeeded }

        Column {
            id: box
            x: 20
            y: 5
            width: screen.width - 40
            Repeater {
                model: screen.view ? screen.view.rules : null
                delegate: AlertRuleSummaryView {
                    width: box.width
                    owner: screen.view
                }
            }
            AddItemView {
                width: box.width
                visible: screen.view !== null && screen.view.can_add_rule
                title: screen.view && screen.view.rule_count === 0 ? "Add new Rule" : ""
                onOn_select: screen.view.add_rule()
            }
        }
    }
}
