import QtQuick

// A label on a translucent red ground.
FieldLabel {
    id: label

    leftPadding: 5
    rightPadding: 5

    Rectangle {
        anchors.fill: parent
        z: -1
        color: Qt.rgba(1, 0, 0, 0.5)
    }
}
