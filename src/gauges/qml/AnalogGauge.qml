pragma ComponentBehavior: Bound
import QtQuick
import Velmor.Gauges.Impl as T
import Velmor.Uix.Impl as U

// The analog dial's texts: tick labels, the central value (one lap: its value; more: a value and
// a lap name per lap in the lap's colour) and the channel name with the multiplier line. The
// dial, ticks, arcs and needles are drawn by the gauge itself; the values, which change with
// every sample, are glyph texts drawn by the gauge's needle layer (their host, below the
// needles), the labels Text.
T.AnalogGauge {
    id: gauge

    implicitWidth: 200
    implicitHeight: 200

    // The centre of a central text of size (w, h) at its offset; the offsets count y upwards.
    function textX(offset, w) { return gauge.dial_centre.x - (gauge.dial_diameter / 2 + w) * (0.5 - offset.x) - w / 2 }
    function textY(offset, h) { return gauge.dial_centre.y + (gauge.dial_diameter / 2 + h) * (0.5 - offset.y) - h / 2 }

    Repeater {
        model: gauge.tick_labels
        Text {
            required property var modelData
            x: modelData.x - width / 2
            y: modelData.y - height / 2
            text: modelData.text
            textFormat: Text.PlainText
            renderType: Text.NativeRendering
            color: gauge.label_color
            font.family: gauge.font_family
            font.pixelSize: Math.max(1, gauge.label_px)
        }
    }

    U.GlyphText {
        objectName: "value"
        host: gauge.text_host
        visible: gauge.laps_count <= 1
        x: gauge.textX(gauge.value_offset, width)
        y: gauge.textY(gauge.value_offset, height)
        feed: gauge.central_feed
        horizontal_alignment: Text.AlignHCenter
        line_height: gauge.value_line_height
        color: gauge.value_color
        font.bold: true
        font.family: gauge.font_family
        font.pixelSize: Math.max(1, gauge.value_px)
    }

    // Placed at its offset, kept inside the gauge and drawn smaller where it would lie over the
    // arcs, the ticks, their labels or the name (a long lap name is elided at the gauge's width).
    Column {
        id: lapValues
        objectName: "lapValues"
        visible: gauge.laps_count > 1 && gauge.show_value
        readonly property var place: gauge.lap_values_place(width, height,
                                                            Qt.rect(nameColumn.x, nameColumn.y, nameColumn.width, nameColumn.height),
                                                            gauge.tick_labels)
        transformOrigin: Item.TopLeft
        scale: place.scale
        x: place.x
        y: place.y
        Repeater {
            model: gauge.laps_count > 1 ? gauge.laps_count : 0
            Column {
                id: lapText
                required property int index
                U.GlyphText {
                    host: gauge.text_host
                    feed: gauge.lap_value_feed(lapText.index)
                    line_height: gauge.value_line_height
                    color: gauge.lap_colors[lapText.index] ?? "white"
                    font.bold: true
                    font.family: gauge.font_family
                    font.pixelSize: Math.max(1, gauge.lap_value_px)
                }
                Text {
                    // Elided at about the inner width of the dial, where the column goes.
                    width: Math.min(implicitWidth, gauge.width, gauge.dial_diameter * 0.5)
                    elide: Text.ElideRight
                    text: gauge.lap_names[lapText.index] ?? ""
                    textFormat: Text.PlainText
                    renderType: Text.NativeRendering
                    lineHeight: gauge.value_line_height
                    color: gauge.value_color
                    font.bold: true
                    font.family: gauge.font_family
                    font.pixelSize: Math.max(1, gauge.lap_name_px)
                }
            }
        }
    }

    Column {
        id: nameColumn
        objectName: "name"
        x: gauge.textX(gauge.name_offset, width)
        y: gauge.textY(gauge.name_offset, height)
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: gauge.name_text
            textFormat: Text.PlainText
            renderType: Text.NativeRendering
            color: gauge.name_color
            font.family: gauge.font_family
            font.pixelSize: Math.max(1, gauge.name_px)
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: text.length > 0
            text: gauge.multiplier_text
            textFormat: Text.PlainText
            renderType: Text.NativeRendering
            color: gauge.name_color
            font.family: gauge.font_family
            font.pixelSize: Math.max(1, Math.floor(gauge.name_px / 2))
        }
    }
}
