pragma ComponentBehavior: Bound
import QtQuick
import Velmor.Uix
import Velmor.Gauges.Impl as T
import Velmor.Uix.Impl as U

// The lap time read-out: one rounded element per lap (value, and for several laps a title with
// the lap number and the channel shown), the warning over them and the gauge's title below.
// The lap times, which change with every sample, are glyph texts that shrink around their
// centre when wider than their place.
T.LapTimeGauge {
    id: gauge

    implicitWidth: 300
    implicitHeight: 200

    Item {
        id: upper
        width: gauge.width
        height: Math.max(0, gauge.height - 25)

        // The warning takes the elements' place rather than drawing across them.
        Column {
            anchors.fill: parent
            spacing: 10
            visible: gauge.warning_message.length === 0
            Repeater {
                model: gauge.elements
                Item {
                    id: element
                    required property T.LapTimeGaugeElement modelData
                    readonly property T.LapTimeGaugeElement e: modelData
                    width: upper.width
                    height: (upper.height - 10 * (gauge.elements.length - 1)) / Math.max(1, gauge.elements.length)

                    Rectangle {
                        anchors.fill: parent
                        radius: Math.min(width, height) * 0.2
                        color: element.e.active_color
                    }
                    Column {
                        anchors.centerIn: parent
                        width: Math.max(0, element.width - 40)
                        height: element.height
                        U.GlyphText {
                            objectName: "value"
                            readonly property real text_width: Math.max(1, implicitWidth)
                            width: parent.width - 10
                            x: 5
                            height: element.e.simple_view ? parent.height : parent.height * 0.7
                            feed: element.e.value_feed
                            color: element.e.label_color
                            font.family: U.Fonts.regular_family
                            font.bold: true
                            // A line of text stands higher than its font's size: this one fits its box.
                            font.pixelSize: Math.max(1, height * 0.7)
                            horizontal_alignment: element.e.value_align === "center" ? Text.AlignHCenter : Text.AlignLeft
                            vertical_alignment: Text.AlignVCenter
                            scale: text_width > width && width > 0 ? width / text_width : 1
                        }
                        FieldLabel {
                            objectName: "title"
                            width: parent.width - 10
                            x: 5
                            height: element.e.simple_view ? 0 : parent.height * 0.3
                            visible: height > 0
                            text: element.e.simple_view ? "" : element.e.title
                            font.pixelSize: Math.max(1, Math.min(20, 0.9 * height))
                            horizontalAlignment: Text.AlignHCenter
                        }
                    }
                }
            }
        }
        Text {
            objectName: "warning"
            anchors.centerIn: parent
            width: Math.max(0, gauge.width - 45)
            visible: text.length > 0
            height: upper.height
            text: gauge.warning_message
            textFormat: Text.PlainText
            color: "#dedede"
            font.pixelSize: Math.max(1, height / 2)
            fontSizeMode: Text.Fit
            minimumPixelSize: 1
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }
    Text {
        objectName: "gaugeTitle"
        y: upper.height
        x: 20
        width: Math.max(0, gauge.width - 40)
        height: 25
        textFormat: Text.PlainText
        text: gauge.title
        color: "#dedede"
        font.pixelSize: 20
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignTop
    }
}
