pragma ComponentBehavior: Bound
import QtQuick
import Velmor.Gauges.Impl as T
import Velmor.Uix.Impl as U

// The time delta read-out: per lap a band with a bar growing from the centre (green ahead,
// orange behind) under the signed delta on a rounded label. The delta, which changes with every
// sample, is a glyph text.
T.TimeDeltaGauge {
    id: gauge

    implicitWidth: 300
    implicitHeight: 120

    Column {
        id: column
        y: gauge.height * 0.05
        width: gauge.width
        height: gauge.height * 0.89
        spacing: 10
        // The warning takes the elements' place rather than drawing across them.
        visible: gauge.warning_message.length === 0
        Repeater {
            model: gauge.elements
            Item {
                id: element
                required property T.TimeDeltaElement modelData
                readonly property T.TimeDeltaElement e: modelData
                width: column.width
                height: (column.height - 10 * (gauge.elements.length - 1)) / Math.max(1, gauge.elements.length)

                // The element places the bar from the value and these widths.
                Binding {
                    target: element.e
                    property: "band_width"
                    value: element.width
                }
                Binding {
                    target: element.e
                    property: "label_width"
                    value: label.width
                }

                Item {
                    y: element.height * 0.2
                    width: element.width
                    height: element.height * 0.6
                    // Placed by the element from the value, without a binding; the element keeps
                    // the bar inside the band, so nothing needs clipping.
                    U.SpanItem {
                        objectName: "bar"
                        feed: element.e.bar_feed
                        height: parent.height
                        Rectangle {
                            anchors.fill: parent
                            color: element.e.color
                        }
                    }
                }
                Rectangle {
                    id: label
                    anchors.centerIn: parent
                    // Centred exactly: a label shrunk to the cell's width stays inside it.
                    anchors.alignWhenCentered: false
                    width: text.implicitWidth + height * 0.4
                    height: element.height * 0.8
                    radius: 0.2 * height
                    color: element.e.color
                    // Sized by the element's height; in a cell narrower than that text the
                    // label shrinks to the cell's width rather than running over its neighbours.
                    scale: Math.min(1, element.width / Math.max(1, width))
                    U.GlyphText {
                        id: text
                        objectName: "delta"
                        anchors.centerIn: parent
                        feed: element.e.delta_feed
                        font.bold: true
                        font.pixelSize: Math.max(1, label.height * 0.8)
                        color: "black"
                    }
                }
            }
        }
    }
    Text {
        objectName: "warning"
        x: (gauge.width - width) / 2
        y: column.y
        width: Math.max(0, gauge.width - 45)
        height: column.height
        visible: text.length > 0
        text: gauge.warning_message
        textFormat: Text.PlainText
        color: "#dedede"
        font.pixelSize: 40
        fontSizeMode: Text.Fit
        minimumPixelSize: 1
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
