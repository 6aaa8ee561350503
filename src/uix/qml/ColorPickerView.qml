pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmor.Uix.Impl as T

// The colour editor: the preview over the four sliders, and the colour grid, stacked when the
// picker is narrower than 400 dp, side by side otherwise.
T.ColorPickerView {
    id: control

    GridLayout {
        anchors.fill: parent
        anchors.margins: 20
        columnSpacing: 20
        rowSpacing: 20
        flow: control.stacked ? GridLayout.TopToBottom : GridLayout.LeftToRight
        rows: control.stacked ? 2 : 1
        columns: control.stacked ? 1 : 2

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredWidth: 1
            spacing: 4

            Item {
                id: previewArea
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumHeight: 30

                Rectangle {
                    id: preview
                    objectName: "color_preview"
                    readonly property real side: 0.86 * Math.min(previewArea.width, previewArea.height)
                    readonly property bool transparent: control.color_selected.a === 0
                    anchors.centerIn: parent
                    width: side
                    height: side
                    radius: 10
                    color: control.color_selected
                    border.width: transparent ? 2 : 0
                    border.color: "red"

                    Rectangle {
                        objectName: "transparent_cross"
                        visible: preview.transparent
                        anchors.centerIn: parent
                        width: Math.max(0, preview.side - 6) * Math.SQRT2
                        height: 2
                        rotation: -45
                        color: "red"
                    }
                }
            }

            Repeater {
                model: ["R:", "G:", "B:", "A:"]
                Item {
                    id: sliderRow
                    required property string modelData
                    required property int index
                    Layout.fillWidth: true
                    implicitHeight: 30

                    // Columns: the label takes what the slider (0.55) and the value (0.2) leave.
                    FieldLabel {
                        width: sliderRow.width * 0.25
                        anchors.verticalCenter: parent.verticalCenter
                        font.pixelSize: 16
                        text: sliderRow.modelData
                    }
                    Slider {
                        objectName: "slider_" + sliderRow.index
                        x: sliderRow.width * 0.25
                        width: sliderRow.width * 0.55
                        anchors.verticalCenter: parent.verticalCenter
                        from: 0
                        to: 255
                        stepSize: 1
                        value: control.slider_values[sliderRow.index]
                        onMoved: control.set_component(sliderRow.index, Math.round(value))
                    }
                    FieldLabel {
                        x: sliderRow.width * 0.8
                        width: sliderRow.width * 0.2
                        anchors.verticalCenter: parent.verticalCenter
                        font.pixelSize: 16
                        horizontalAlignment: Text.AlignRight
                        text: control.slider_values[sliderRow.index]
                    }
                }
            }
        }

        ColorGrid {
            objectName: "color_grid"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredWidth: 1
            color_selected: control.color_selected
            onPicked: picked_color => control.pick_grid_color(picked_color)
        }
    }
}
