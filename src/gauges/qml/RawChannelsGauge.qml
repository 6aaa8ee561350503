pragma ComponentBehavior: Bound
import QtQuick
import Velmor.Gauges.Impl as T
import Velmor.Uix.Impl as U

// The raw channels read-out: per lap a scrolling flow of name / value tiles with the lap's title
// strip below (hidden for a single lap). The values, which change with every sample, are glyph
// texts; the names are Text.
T.RawChannelsGauge {
    id: gauge

    implicitWidth: 420
    implicitHeight: 300

    Row {
        anchors.fill: parent
        spacing: 5
        // The warning takes the elements' place rather than drawing across them.
        visible: gauge.warning_message.length === 0
        Repeater {
            model: gauge.elements
            Item {
                id: element
                required property T.RawChannelsElement modelData
                readonly property T.RawChannelsElement e: modelData
                readonly property real strip: e.simple_view ? 0 : 20
                width: (gauge.width - 5 * (gauge.elements.length - 1)) / Math.max(1, gauge.elements.length)
                height: gauge.height

                Flickable {
                    id: flick
                    x: 1
                    width: element.width - 2
                    height: element.height - element.strip
                    clip: true
                    contentWidth: width
                    contentHeight: flow.height + 20
                    flickableDirection: Flickable.VerticalFlick
                    Flow {
                        id: flow
                        x: 5
                        y: 10
                        width: parent.width - 10
                        spacing: 0
                        Repeater {
                            model: element.e.raw_items
                            Item {
                                id: item
                                required property T.RawChannelItem modelData
                                // 200 wide, or as wide as the flow where it is narrower (a phone's
                                // element of two or three laps): the name on the left half, the
                                // value on the right, 10 apart, so that neither is cut.
                                readonly property real half: (width - 10) / 2
                                // The value's box inside the flickable's view: a value scrolled
                                // or cut out of it is not followed, and is shown again as it
                                // comes into view.
                                readonly property bool value_seen: flow.x + x + half + 10 < flick.contentX + flick.width
                                                                   && flow.x + x + width > flick.contentX
                                                                   && flow.y + y + 2 < flick.contentY + flick.height
                                                                   && flow.y + y + 28 > flick.contentY
                                width: Math.max(20, Math.min(200, flow.width))
                                height: 30
                                Text {
                                    x: 0
                                    y: 2
                                    width: item.half
                                    height: 26
                                    text: item.modelData ? item.modelData.title : ""
                                    textFormat: Text.PlainText
                                    color: "#dedede"
                                    font.pixelSize: Math.max(1, height * 0.7)
                                    fontSizeMode: Text.HorizontalFit
                                    minimumPixelSize: 6
                                    elide: Text.ElideLeft
                                    horizontalAlignment: Text.AlignRight
                                    verticalAlignment: Text.AlignVCenter
                                }
                                Rectangle {
                                    x: item.half + 10
                                    y: 2
                                    width: item.half
                                    height: 26
                                    radius: 10
                                    color: Qt.rgba(0.1, 0.1, 0.1, 1)
                                    U.GlyphText {
                                        anchors.fill: parent
                                        anchors.leftMargin: 4
                                        // A value longer than a narrow tile's half is drawn smaller.
                                        transformOrigin: Item.Left
                                        scale: Math.min(1, width / Math.max(1, implicitWidth))
                                        feed: item.modelData && item.value_seen ? item.modelData.value_feed : null
                                        color: Qt.rgba(0, 1, 0, 1)
                                        font.pixelSize: Math.max(1, height * 0.8)
                                        horizontal_alignment: Text.AlignLeft
                                        vertical_alignment: Text.AlignVCenter
                                    }
                                }
                            }
                        }
                    }
                }
                Rectangle {
                    y: element.height - element.strip
                    width: element.width
                    height: element.strip
                    visible: height > 0
                    color: "#424242"
                    Text {
                        anchors.fill: parent
                        text: element.e.title
                        textFormat: Text.PlainText
                        // A long lap name beside its neighbours' is cut short, not run over them.
                        elide: Text.ElideRight
                        color: "#dedede"
                        font.pixelSize: Math.max(1, Math.min(20, 0.9 * height))
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                }
            }
        }
    }
    Text {
        objectName: "warning"
        anchors.centerIn: parent
        width: Math.max(0, gauge.width - 45)
        height: gauge.height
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
