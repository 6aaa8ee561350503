pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Velmor.Uix as U
import Velmor.Uix.Impl as UI
import Velmor.Gauges.Impl as T

// A style editor's two panes: the controls of the style on one side and the live preview with
// its test values on the other; side by side when the editor is wide, stacked when narrow.
Item {
    id: pane

    property T.GaugeStyleEditor editor: null
    readonly property bool wide: width >= height * 1.2

    Item {
        id: settings
        objectName: "style_settings_pane"
        x: 5
        y: 5
        width: pane.wide ? (pane.width - 25) * 0.5 : pane.width - 10
        height: pane.wide ? pane.height - 10 : (pane.height - 25) * 0.6

        Row {
            id: header
            height: 28
            spacing: 8
            Text {
                objectName: "style_restore"
                width: 28
                height: 28
                text: UI.Fonts.md("backup-restore")
                font.family: UI.Fonts.material_family
                font.pixelSize: 22
                color: "white"
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                TapHandler { onTapped: if (pane.editor) pane.editor.ask_restore() }
            }
            Text {
                height: 28
                text: "Gauge Settings"
                color: "white"
                font.bold: true
                font.pixelSize: 18
                verticalAlignment: Text.AlignVCenter
            }
        }
        Rectangle {
            y: header.height + 4
            width: settings.width
            height: settings.height - y
            color: Qt.rgba(1, 1, 1, 0.05)
            ListView {
                id: list
                objectName: "style_control_list"
                anchors.fill: parent
                anchors.margins: 6
                clip: true
                spacing: 4
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar { width: 10; policy: ScrollBar.AsNeeded }
                model: pane.editor ? pane.editor.controls : null
                delegate: StyleControlRow {
                    width: ListView.view.width - 14
                    owner: pane.editor
                }
            }
        }
    }

    Rectangle {
        x: pane.wide ? settings.x + settings.width + 7 : 0
        y: pane.wide ? 0 : settings.y + settings.height + 7
        width: pane.wide ? 2 : pane.width
        height: pane.wide ? pane.height : 2
        color: Qt.rgba(0.5, 0.5, 0.5, 1)
    }

    Item {
        id: previewPane
        objectName: "style_preview_pane"
        x: pane.wide ? settings.x + settings.width + 15 : 5
        y: pane.wide ? 5 : settings.y + settings.height + 15
        width: pane.wide ? pane.width - x - 5 : pane.width - 10
        height: pane.wide ? pane.height - 10 : pane.height - y - 5

        Row {
            id: previewTitle
            height: 28
            spacing: 8
            Text {
                height: 28
                text: "Preview"
                color: "white"
                font.bold: true
                font.pixelSize: 18
                verticalAlignment: Text.AlignVCenter
            }
            Text {
                objectName: "style_grid_button"
                id: gridButton
                readonly property bool on: pane.editor ? pane.editor.show_grid : true
                width: 28
                height: 28
                text: UI.Fonts.md(gridButton.on ? "grid-large" : "grid-off")
                opacity: gridButton.on ? 1 : 0.5
                font.family: UI.Fonts.material_family
                font.pixelSize: 20
                color: "white"
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                TapHandler { onTapped: if (pane.editor) pane.editor.show_grid = !pane.editor.show_grid }
            }
        }
        Item {
            id: area
            objectName: "style_preview_area"
            y: previewTitle.height + 4
            width: previewPane.width
            // The tests below take half the pane.
            height: previewPane.height * 0.5 - y - 6
            clip: true
            Item {
                id: previewSlot
                anchors.fill: parent
                anchors.margins: 6
                Component.onCompleted: if (pane.editor) pane.editor.preview_area = previewSlot
                // The grid behind the preview: a light square of the preview's shape with its
                // centre lines and centre point; it moves and scales with the preview.
                Item {
                    id: grid
                    objectName: "style_preview_grid"
                    readonly property Item shown: pane.editor ? pane.editor.preview : null
                    z: -1
                    visible: shown !== null && pane.editor.show_grid
                    x: shown ? shown.x : 0
                    y: shown ? shown.y : 0
                    width: shown ? shown.width : 0
                    height: shown ? shown.height : 0
                    Rectangle {
                        anchors.fill: parent
                        color: Qt.rgba(1, 1, 1, 0.15)
                    }
                    Rectangle {
                        objectName: "style_preview_centre_line_h"
                        y: (grid.height - height) / 2
                        width: grid.width
                        height: 1.5
                        color: Qt.rgba(0, 0, 0, 0.5)
                    }
                    Rectangle {
                        objectName: "style_preview_centre_line_v"
                        x: (grid.width - width) / 2
                        width: 1.5
                        height: grid.height
                        color: Qt.rgba(0, 0, 0, 0.5)
                    }
                    Rectangle {
                        objectName: "style_preview_centre_point"
                        visible: pane.editor ? pane.editor.centre_point : false
                        x: (grid.width - width) / 2
                        y: (grid.height - height) / 2
                        width: 6
                        height: 6
                        radius: 3
                        color: "white"
                    }
                }
            }
            // A drag that starts in the area carries the preview's centre with the pointer.
            DragHandler {
                id: previewDrag
                objectName: "style_preview_drag"
                target: null
                onCentroidChanged: if (previewDrag.active && pane.editor)
                    pane.editor.move_preview(area.mapToItem(previewSlot, previewDrag.centroid.position))
            }
        }
        Flickable {
            y: area.y + area.height + 6
            width: previewPane.width
            height: previewPane.height - y
            clip: true
            contentHeight: tests.height
            boundsBehavior: Flickable.StopAtBounds
            Column {
                id: tests
                objectName: "style_tests"
                width: previewPane.width
                spacing: 2
                Text {
                    text: "Tests"
                    color: "#ff8a80"
                    font.bold: true
                    font.pixelSize: 16
                }
                U.SliderInputControl {
                    objectName: "style_test_value"
                    width: parent.width
                    text: "current value"
                    filter: pane.editor && pane.editor.test_precision > 0 ? "float" : "int"
                    decimal_places: pane.editor ? pane.editor.test_precision : 0
                    min_value: pane.editor ? pane.editor.test_min : 0
                    max_value: pane.editor ? pane.editor.test_max : 0
                    slider_step: 0.1
                    max_text_length: 11
                    value: pane.editor ? pane.editor.test_value : 0
                    onValueChanged: if (pane.editor) pane.editor.test_value = value
                }
                Row {
                    width: parent.width
                    height: 40
                    spacing: 6
                    Repeater {
                        model: [{ label: "min value:", maximum: false }, { label: "max value:", maximum: true }]
                        Row {
                            id: bound
                            required property var modelData
                            width: (tests.width - 6) / 2
                            height: 40
                            spacing: 4
                            Text {
                                width: Math.min(implicitWidth, bound.width * 0.45)
                                height: 40
                                text: bound.modelData.label
                                textFormat: Text.PlainText
                                color: "#dedede"
                                font.pixelSize: 15
                                elide: Text.ElideRight
                                verticalAlignment: Text.AlignVCenter
                            }
                            U.BoundedNumericTextField {
                                id: boundField
                                objectName: bound.modelData.maximum ? "style_test_max" : "style_test_min"
                                width: bound.width - x
                                height: 36
                                anchors.verticalCenter: parent.verticalCenter
                                font_size: 14
                                input_filter: "float"
                                min_value: pane.editor ? (bound.modelData.maximum ? pane.editor.test_min : -10000) : 0
                                max_value: pane.editor ? (bound.modelData.maximum ? 10000 : pane.editor.test_max) : 0
                                max_text_length: text.indexOf(".") >= 0 ? 11 : 5
                                function shown() {
                                    if (!pane.editor) return ""
                                    return String(bound.modelData.maximum ? pane.editor.test_max : pane.editor.test_min)
                                }
                                Component.onCompleted: text = shown()
                                onTextChanged: if (pane.editor && field_focus) pane.editor.set_test_bound_text(bound.modelData.maximum, text)
                                onField_focusChanged: if (!field_focus) text = shown()
                                Connections {
                                    target: pane.editor
                                    function onTest_rangeChanged() { if (!boundField.field_focus) boundField.text = boundField.shown() }
                                }
                            }
                        }
                    }
                }
                U.SliderInputControl {
                    objectName: "style_test_precision"
                    width: parent.width
                    text: "precision"
                    filter: "int"
                    min_value: 0
                    max_value: 5
                    slider_step: 1
                    value: pane.editor ? pane.editor.test_precision : 0
                    onValueChanged: if (pane.editor) pane.editor.test_precision = value
                }
                Repeater {
                    // One "scale" for the dial, "scale x" and "scale y" for the others.
                    model: pane.editor && pane.editor.scale_xy ? ["scale x", "scale y"] : ["scale"]
                    U.SliderInputControl {
                        required property string modelData
                        objectName: "style_test_" + modelData.replace(" ", "_")
                        width: tests.width
                        text: modelData
                        filter: "float"
                        decimal_places: 1
                        min_value: 0.1
                        max_value: 2
                        slider_step: 0.1
                        max_text_length: 4
                        value: !pane.editor ? 1 : (modelData === "scale y" ? pane.editor.scale_y : pane.editor.scale_x)
                        onValueChanged: {
                            if (!pane.editor) return
                            if (modelData === "scale x") pane.editor.scale_x = value
                            else if (modelData === "scale y") pane.editor.scale_y = value
                            else pane.editor.set_scale(value)
                        }
                    }
                }
                U.SliderInputControl {
                    objectName: "style_test_laps"
                    width: parent.width
                    text: "multiple selections"
                    filter: "int"
                    min_value: 1
                    max_value: 4
                    slider_step: 1
                    value: pane.editor ? pane.editor.laps : 1
                    onValueChanged: if (pane.editor) pane.editor.laps = value
                }
                Text {
                    objectName: "style_message"
                    width: parent.width
                    visible: text.length > 0
                    text: pane.editor ? pane.editor.message : ""
                    textFormat: Text.PlainText
                    color: UI.Colors.error
                    wrapMode: Text.WordWrap
                    font.pixelSize: 14
                }
            }
        }
    }
}
