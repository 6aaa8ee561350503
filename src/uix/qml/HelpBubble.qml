import QtQuick
import Velmor.Uix.Impl as T

// The help bubble: a card with the help arrow on one of its sides; the content goes into
// content_area.
T.CenteredBubble {
    id: bubble
    property alias content_area: area

    readonly property bool arrow_bottom: arrow_pos.indexOf("bottom") === 0
    readonly property bool arrow_top: arrow_pos.indexOf("top") === 0
    readonly property bool arrow_left: arrow_pos.indexOf("left") === 0
    readonly property bool arrow_right: arrow_pos.indexOf("right") === 0
    readonly property real arrow_size: 20

    Item {
        id: area
        objectName: "content_area"
        anchors.fill: parent
        anchors.bottomMargin: bubble.arrow_bottom ? bubble.arrow_size : 0
        anchors.topMargin: bubble.arrow_top ? bubble.arrow_size : 0
        anchors.leftMargin: bubble.arrow_left ? bubble.arrow_size : 0
        anchors.rightMargin: bubble.arrow_right ? bubble.arrow_size : 0
    }

    Image {
        objectName: "arrow"
        source: T.Resources.url("resource/help/help_arrow.png")
        width: bubble.arrow_size * 2
        height: bubble.arrow_size
        rotation: bubble.arrow_top ? 180 : bubble.arrow_left ? 90 : bubble.arrow_right ? -90 : 0
        x: {
            if (bubble.arrow_left) return -width / 4
            if (bubble.arrow_right) return bubble.width - width * 3 / 4
            if (bubble.arrow_pos.endsWith("left")) return bubble.arrow_size
            if (bubble.arrow_pos.endsWith("right")) return bubble.width - width - bubble.arrow_size
            return (bubble.width - width) / 2
        }
        y: {
            if (bubble.arrow_bottom) return bubble.height - height
            if (bubble.arrow_top) return 0
            return (bubble.height - height) / 2
        }
    }
}
