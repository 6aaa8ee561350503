import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velmor.Uix.Impl as UI
import Velmor.Gauges.Impl as T

// The "Gauge Overrides" page: the channel's range, precision and colour on this gauge, and
// Restore defaults. Rows lie vertically on a window at most 420 wide.
T.ChannelOverrideEditor {
    id: editor

    readonly property bool vertical: editor.Window.width > 0 && editor.Window.width <= 420

    Flickable {
        anchors.fill: parent
        contentHeight: form.implicitHeight + 30
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { width: 15; policy: ScrollBar.AsNeeded }

        Column {
            id: form
            x: 20
            y: 15
            width: editor.width - 40
            spacing: 10

            FormRow {
                width: form.width
                label: "Min value"
                vertical: editor.vertical
                Button { objectName: "min_down"; text: "\u2212"; flat: true; width: 40; onClicked: editor.step_min(-1) }
                FormField {
                    objectName: "min_field"
                    width: 120
                    shown: editor.min_text
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    onCommitted: t => editor.set_min_text(t)
                }
                Button { objectName: "min_up"; text: "+"; flat: true; width: 40; onClicked: editor.step_min(1) }
            }
            Rectangle { width: form.width; height: 1; color: Qt.rgba(0.5, 0.5, 0.5, 1) }
            FormRow {
                width: form.width
                label: "Max value"
                vertical: editor.vertical
                Button { objectName: "max_down"; text: "\u2212"; flat: true; width: 40; onClicked: editor.step_max(-1) }
                FormField {
                    objectName: "max_field"
                    width: 120
                    shown: editor.max_text
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    onCommitted: t => editor.set_max_text(t)
                }
                Button { objectName: "max_up"; text: "+"; flat: true; width: 40; onClicked: editor.step_max(1) }
            }
            Rectangle { width: form.width; height: 1; color: Qt.rgba(0.5, 0.5, 0.5, 1); visible: editor.enable_precision }
            FormRow {
                width: form.width
                label: "Precision"
                vertical: editor.vertical
                visible: editor.enable_precision
                FormField {
                    objectName: "precision_field"
                    width: 80
                    shown: String(editor.precision)
                    inputMethodHints: Qt.ImhDigitsOnly
                    onCommitted: t => editor.set_precision_text(t)
                }
            }
            Rectangle { width: form.width; height: 1; color: Qt.rgba(0.5, 0.5, 0.5, 1); visible: editor.enable_color }
            FormRow {
                width: form.width
                label: "Color"
                vertical: editor.vertical
                visible: editor.enable_color
                CheckBox {
                    objectName: "autoselect_box"
                    text: "auto-select"
                    checked: editor.autoselect_color
                    Material.accent: UI.Colors.accent
                    font.pixelSize: 18
                    onToggled: editor.set_autoselect(checked)
                }
                Rectangle {
                    objectName: "color_block"
                    width: editor.autoselect_color ? 0 : 40
                    height: 40
                    visible: width > 0
                    color: editor.base_color
                    border.color: "white"
                    Behavior on width { NumberAnimation { duration: 500; easing.type: Easing.InOutCirc } }
                    TapHandler { onTapped: editor.pick_color() }
                }
                FormField {
                    objectName: "color_field"
                    width: 110
                    visible: !editor.autoselect_color
                    shown: editor.base_color_text
                    onCommitted: t => editor.set_base_color_text(t)
                }
            }
            FormMessage { width: form.width; text: editor.message }
            Button {
                objectName: "restore_defaults"
                width: form.width
                height: 45
                text: "Restore defaults"
                Material.background: UI.Colors.dark_background
                onClicked: editor.restore_defaults()
            }
        }
    }
}
