import QtQuick

// A box on a rounded rectangle in rect_color, the same radius on every corner; what is declared
// inside lies over it.
Item {
    id: box

    property color rect_color: Qt.rgba(0.5, 0.5, 0.5, 0.8)
    property real radius: Math.max(0.01, 0.2 * height)

    Rectangle {
        objectName: "rect"
        anchors.fill: parent
        radius: box.radius
        color: box.rect_color
        antialiasing: true
    }
}
