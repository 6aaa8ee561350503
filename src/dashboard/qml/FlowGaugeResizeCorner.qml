import QtQuick
import QtQuick.Shapes

// A right triangle in a square, its right angle in the bottom left ("bl") or bottom right
// ("br") corner.
Item {
    id: corner

    property string corner: "br"
    property real background_alpha: 0

    implicitWidth: 28
    implicitHeight: 28
    visible: background_alpha > 0

    Shape {
        anchors.fill: parent
        ShapePath {
            strokeWidth: -1
            fillColor: Qt.rgba(0.45, 0.65, 0.72, corner.background_alpha)
            startX: corner.corner === "bl" ? 0 : corner.width
            startY: 0
            PathLine { x: corner.corner === "bl" ? 0 : corner.width; y: corner.height }
            PathLine { x: corner.corner === "bl" ? corner.width : 0; y: corner.height }
        }
    }
}
