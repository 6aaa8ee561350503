pragma ComponentBehavior: Bound
import QtQuick
import Velmor.Gauges.Impl as T
import Velmor.Uix.Impl as U

// The value box of an x-y chart: beside the cursor, a translucent box of two columns, the values
// at the cursor (glyph texts, heavy) next to the cursor line and the row names on the far side.
// The chart says where it stands and how wide it may be (row names are shortened to keep to it);
// the box reports its size back for that.
Rectangle {
    id: box
    objectName: "value_box"

    // The chart it belongs to (none: nothing to show).
    property T.ChartGauge gauge: null
    readonly property bool right_side: gauge?.right_side ?? true
    // What the names may take of the widest box, beside the values.
    readonly property real name_room: Math.max(0, (gauge?.box_max_width ?? Infinity) - 8 - columns.spacing - values.width)

    visible: (gauge?.box_visible ?? false) && rows.count > 0
    x: gauge?.box_x ?? 0
    y: gauge?.box_y ?? 0
    width: columns.implicitWidth + 8
    height: columns.implicitHeight + 6
    radius: 4
    color: U.Colors.dark_background_translucent
    onWidthChanged: if (gauge) gauge.box_width = width
    onHeightChanged: if (gauge) gauge.box_height = height
    onGaugeChanged: if (gauge) {
        gauge.box_width = width
        gauge.box_height = height
    }

    // Only to count the rows for the binding above.
    Repeater { id: rows; model: box.gauge?.marker_rows ?? null; Item { } }

    Row {
        id: columns
        x: 4
        y: 3
        layoutDirection: box.right_side ? Qt.LeftToRight : Qt.RightToLeft
        spacing: 2
        Column {
            id: values
            Repeater {
                model: box.gauge?.marker_rows ?? null
                U.GlyphText {
                    required property string value
                    required property color row_color
                    x: box.right_side ? 0 : values.width - width
                    height: 20
                    vertical_alignment: Text.AlignVCenter
                    text: value
                    color: row_color
                    font.family: U.Fonts.family("bold")
                    font.pixelSize: 15
                }
            }
        }
        Column {
            id: names
            Repeater {
                model: box.gauge?.marker_rows ?? null
                Text {
                    required property string name
                    required property color row_color
                    x: box.right_side ? 0 : names.width - width
                    width: Math.min(implicitWidth, box.name_room)
                    height: 20
                    verticalAlignment: Text.AlignVCenter
                    text: name
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: row_color
                    font.family: U.Fonts.regular_family
                    font.pixelSize: 15
                }
            }
        }
    }
}
