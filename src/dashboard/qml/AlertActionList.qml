pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Velmor.Uix.Impl as UI
import Velmor.Gauges
import Velmor.Dashboard.Impl as T

// The screen of one rule ("group_list"): the back arrow, the active range (low bound, range type,
// high bound; a bound the type does not use is hidden), the two delays and the rule's actions,
// scrolled (its scroll bar shown) when they are taller than the screen.
Item {
    id: screen

    property T.AlertRulesView view: null
    property T.AlertRuleForm form: null

    readonly property bool narrow: screen.width < 460
    readonly property bool vertical: screen.width <= 450

    objectName: "group_list"

    ToolButton {
        id: back
        objectName: "back_button"
        width: 44
        height: 44
        text: UI.Fonts.md("arrow-left")
        font.family: UI.Fonts.material_family
        font.pixelSize: 30
        onClicked: if (screen.view) screen.view.close_rule()
    }
    Flickable {
        objectName: "rule_screen_rows"
        y: back.height
        width: screen.width
        height: screen.height - y
        contentHeight: box.implicitHeight + 15
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        // Shown while the screen is taller than its room, so that the actions below are not missed.
        ScrollBar.vertical: ScrollBar {
            objectName: "rule_screen_scroll_bar"
            width: 15
            policy: size < 1 ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
        }

        Column {
            id: box
            x: 20
            width: screen.width - 40
            spacing: 10

            Text {
                width: box.width
                height: 40
                text: "Active range:"
                color: "white"
                font.family: UI.Fonts.regular_family
                font.pixelSize: 18
                horizontalAlignment: screen.width < 550 ? Text.AlignHCenter : Text.AlignLeft
                verticalAlignment: Text.AlignVCenter
            }
            Flow {
                width: box.width
                spacing: 6
                Row {
                    objectName: "low_slot"
                    visible: screen.form !== null && screen.form.show_low
                    spacing: 2
                    Button { objectName: "low_down"; text: "\u2212"; flat: true; width: 36; onClicked: screen.form.step_low(-1) }
                    FormField {
                        objectName: "low_field"
                        width: 100
                        shown: screen.form ? screen.form.low_text : ""
                        inputMethodHints: Qt.ImhFormattedNumbersOnly
                        onCommitted: t => screen.form.set_low_text(t)
                    }
                    Button { objectName: "low_up"; text: "+"; flat: true; width: 36; onClicked: screen.form.step_low(1) }
                }
                ComboBox {
                    id: range_type
                    objectName: "range_type"
                    width: 110
                    textRole: "text"
                    valueRole: "value"
                    model: [{ value: "-", text: "to" }, { value: "<=", text: "up to" }, { value: ">=", text: "and up" }]
                    currentIndex: screen.form ? Math.max(0, indexOfValue(screen.form.range_type)) : 0
                    onActivated: screen.form.set_range_type(currentValue)
                }
                Row {
                    objectName: "high_slot"
                    visible: screen.form !== null && screen.form.show_high
                    spacing: 2
                    Button { objectName: "high_down"; text: "\u2212"; flat: true; width: 36; onClicked: screen.form.step_high(-1) }
                    FormField {
                        objectName: "high_field"
                        width: 100
                        shown: screen.form ? screen.form.high_text : ""
                        inputMethodHints: Qt.ImhFormattedNumbersOnly
                        onCommitted: t => screen.form.set_high_text(t)
                    }
                    Button { objectName: "high_up"; text: "+"; flat: true; width: 36; onClicked: screen.form.step_high(1) }
                }
            }
            Rectangle { width: box.width; height: 1; color: Qt.rgba(0.5, 0.5, 0.5, 1) }
            FormRow {
                width: box.width
                label: screen.vertical ? "Active after (sec.):" : "Active after:"
                label_width: 160
                FormField {
                    objectName: "activate_field"
                    width: 100
                    shown: screen.form ? screen.form.activate_text : ""
                    inputMethodHints: Qt.ImhDigitsOnly
                    onCommitted: t => screen.form.set_activate_text(t)
                }
                Text { visible: !screen.vertical; text: "sec."; color: "white"; font.pixelSize: 16; height: 40; verticalAlignment: Text.AlignVCenter }
            }
            Rectangle { width: box.width; height: 1; color: Qt.rgba(0.5, 0.5, 0.5, 1) }
            FormRow {
                width: box.width
                label: screen.vertical ? "Deactive after (sec.):" : "Deactive after:"
                label_width: 160
                FormField {
                    objectName: "deactivate_field"
                    width: 100
                    shown: screen.form ? screen.form.deactivate_text : ""
                    inputMethodHints: Qt.ImhDigitsOnly
                    onCommitted: t => screen.form.set_deactivate_text(t)
                }
                Text { visible: !screen.vertical; text: "sec."; color: "white"; font.pixelSize: 16; height: 40; verticalAlignment: Text.AlignVCenter }
            }
            FormMessage { width: box.width; text: screen.form ? screen.form.message : "" }
            Text {
                width: box.width
                height: 40
                text: "Alerts"
                color: "white"
                font.family: UI.Fonts.regular_family
                font.pixelSize: 18
                verticalAlignment: Text.AlignVCenter
            }
            Rectangle { width: box.width; height: 1; color: Qt.rgba(0.5, 0.5, 0.5, 1) }
            Repeater {
                model: screen.form ? screen.form.actions : null
                delegate: AlertActionSummaryView {
                    width: box.width
                    owner: screen.form
                }
            }
            AddItemView {
                width: box.width
                visible: screen.form !== null && screen.form.can_add_action
                title: screen.form && screen.form.action_count === 0 ? "Add new Action" : ""
                onOn_select: screen.form.add_action()
            }
        }
    }
}
