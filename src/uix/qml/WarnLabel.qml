import QtQuick

// A label on a red background of (1, 0, 0, 0.5).
FieldLabel {
    id: label
    Rectangle {
        anchors.fill: parent
        z: -1
        color: Qt.rgba(1, 0, 0, 0.5)
    }
}
