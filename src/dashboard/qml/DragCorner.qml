import QtQuick
import QtQuick.Shapes

// A right triangle filling a square, its right angle in the corner named by corner ("tl",
// "tr", "bl", "br"), grey at background_alpha.
Item {
    id: corner

    property string corner: "br"
    property real background_alpha: 0
    readonly property bool at_left: corner.corner === "tl" || corner.corner === "bl"
    readonly property bool at_top: corner.corner === "tl" || corner.corner === "tr"

    implicitWidth: 20
    implicitHeight: 20
    visible: background_alpha > 0

    Shape {
        anchors.fill: parent
        ShapePath {
            strokeWidth: -1
            fillColor: Qt.rgba(0.5, 0.5, 0.5, corner.background_alpha)
            startX: corner.at_left ? 0 : corner.width
            startY: corner.at_top ? 0 : corner.height
            PathLine { x: corner.at_left ? corner.width : 0; y: corner.at_top ? 0 : corner.height }
            PathLine { x: corner.at_left ? 0 : corner.width; y: corner.at_top ? corner.height : 0 }
        }
    }
}
