pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Velmor.Uix as U
import Velmor.Uix.Impl as UI
import Velmor.Gauges.Impl as T

// One control of a style editor, chosen by the kind of its style row: a slider with a number
// field, a dropdown, a colour swatch, a switch, a file import, a gradient swatch, or a text. Every edit goes to the
// editor with the row's own index; the editor answers with the value it took.
Column {
    id: row

    required property int index
    required property string kind
    required property string section
    required property string label
    required property string unit
    required property bool first_in_section
    required property bool control_enabled
    required property real number
    required property real minimum
    required property real maximum
    required property real step
    required property int decimals
    required property bool whole
    required property var choices
    required property int choice_index
    required property string value_text
    required property color colour
    required property bool checked
    required property bool has_file
    required property string picture_key
    property T.GaugeStyleEditor owner: null

    objectName: "style_control_" + row.index
    spacing: 2

    Text {
        objectName: "style_section"
        visible: row.first_in_section
        width: row.width
        height: visible ? 34 : 0
        text: row.section
        textFormat: Text.PlainText
        color: "#ff8a80"
        font.bold: true
        font.pixelSize: 16
        verticalAlignment: Text.AlignBottom
    }

    Column {
        width: row.width
        enabled: row.control_enabled
        opacity: row.control_enabled ? 1 : 0.45
        U.SliderInputControl {
            visible: row.kind === "number"
            width: parent.width
            objectName: "style_number"
            text: row.label + (row.unit.length > 0 ? " (" + row.unit + ")" : "")
            filter: row.whole ? "int" : "float"
            decimal_places: Math.max(1, row.decimals)
            min_value: row.minimum
            max_value: row.maximum
            slider_step: row.step
            max_text_length: 7
            value: row.number
            onValueChanged: if (Math.abs(value - row.number) > 1e-9 && row.owner) row.owner.set_number(row.index, value)
        }
        Item {
            visible: row.kind === "choice"
            width: parent.width
            implicitHeight: 44
            Text {
                width: parent.width * 0.45
                height: parent.height
                text: row.label
                textFormat: Text.PlainText
                color: "#dedede"
                font.pixelSize: 15
                elide: Text.ElideRight
                verticalAlignment: Text.AlignVCenter
            }
            U.BetterSpinner {
                objectName: "style_choice"
                x: parent.width * 0.45
                width: parent.width * 0.55
                height: 40
                model: row.choices
                currentIndex: row.choice_index
                displayText: row.choice_index < 0 ? row.value_text : currentText
                onActivated: (i) => { if (row.owner) row.owner.set_choice(row.index, i) }
            }
        }
        U.ColorSelector {
            visible: row.kind === "colour"
            width: parent.width
            objectName: "style_colour"
            text: row.label
            selected_color: row.colour
            onSelected_colorChanged: if (!Qt.colorEqual(selected_color, row.colour) && row.owner) row.owner.set_colour(row.index, selected_color)
        }
        U.LabelSwitch {
            visible: row.kind === "flag"
            width: parent.width
            objectName: "style_flag"
            text: row.label
            active: row.checked
            onActiveChanged: if (active !== row.checked && row.owner) row.owner.set_flag(row.index, active)
        }
        U.TextureSelector {
            id: gradient
            // Set while the swatch is given the row's picture, which is no choice of the user's.
            property bool showing: false
            function show_picture() {
                showing = true
                selected_texture = row.owner ? row.owner.picture_of(row.index) : null
                showing = false
            }
            visible: row.kind === "gradient"
            width: parent.width
            objectName: "style_gradient"
            text: row.label
            onOn_selected_texture: if (!showing && row.kind === "gradient" && row.owner) row.owner.set_texture(row.index, selected_texture)
            Connections {
                target: row
                enabled: row.kind === "gradient"
                function onPicture_keyChanged() { gradient.show_picture() }
            }
            Component.onCompleted: if (row.kind === "gradient") show_picture()
        }
        Row {
            visible: row.kind === "picture" || row.kind === "font"
            width: parent.width
            spacing: 6
            height: 44
            U.NewIconButton {
                objectName: "style_file_button"
                width: 150
                height: 40
                icon: UI.Fonts.md(row.kind === "font" ? "format-font" : "folder-image")
                label_text: row.label
                radius: [0, 0, 0, 0]
                onOn_release: if (row.owner) row.owner.choose_file(row.index)
            }
            Text {
                objectName: "style_file_name"
                width: Math.max(40, row.width - 210)
                height: 40
                text: row.value_text
                textFormat: Text.PlainText
                color: "#dedede"
                font.pixelSize: 14
                elide: Text.ElideMiddle
                verticalAlignment: Text.AlignVCenter
            }
            Text {
                objectName: "style_file_clear"
                visible: row.has_file
                width: 40
                height: 40
                text: UI.Fonts.md("close-circle-outline")
                font.family: UI.Fonts.material_family
                font.pixelSize: 22
                color: "white"
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                TapHandler { onTapped: if (row.owner) row.owner.clear_file(row.index) }
            }
        }
        Item {
            visible: row.kind === "text"
            width: parent.width
            implicitHeight: 44
            Text {
                width: parent.width * 0.45
                height: parent.height
                text: row.label
                textFormat: Text.PlainText
                color: "#dedede"
                font.pixelSize: 15
                elide: Text.ElideRight
                verticalAlignment: Text.AlignVCenter
            }
            TextField {
                objectName: "style_text"
                x: parent.width * 0.45
                width: parent.width * 0.55
                height: 40
                text: row.value_text
                font.pixelSize: 14
                onEditingFinished: if (text !== row.value_text && row.owner) row.owner.set_text(row.index, text)
            }
        }
    }
}
