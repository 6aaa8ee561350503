import QtQuick
import Velmor.Dashboard.Impl as T

// The alert rule editor: the rule list, the screen of one rule and the editor of one action,
// sliding left as the user goes deeper and right on the way back.
T.AlertRulesView {
    id: rules_view

    readonly property int depth: rules_view.screen === "action_editor" ? 2 : rules_view.screen === "group_list" ? 1 : 0

    clip: true

    Item {
        id: strip
        width: rules_view.width * 3
        height: rules_view.height
        x: -rules_view.depth * rules_view.width
        Behavior on x { NumberAnimation { duration: 250; easing.type: Easing.OutCubic } }

        AlertRuleList {
            width: rules_view.width
            height: rules_view.height
            view: rules_view
        }
        AlertActionList {
            x: rules_view.width
            width: rules_view.width
            height: rules_view.height
            view: rules_view
            form: rules_view.rule_form
            visible: rules_view.depth >= 1 || strip.x < 0
        }
        AlertActionEditor {
            x: rules_view.width * 2
            width: rules_view.width
            height: rules_view.height
            view: rules_view
            form: rules_view.action_form
            visible: rules_view.depth === 2 || strip.x < -rules_view.width
        }
    }
}
