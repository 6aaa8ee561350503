import QtQuick

// A 10-wide gap with a one-pixel vertical line at its middle.
Item {
    implicitWidth: 10
    implicitHeight: 40

    Rectangle {
        objectName: "rule"
        x: Math.floor(parent.width / 2)
        width: 1
        height: parent.height
        color: Qt.rgba(0.8, 0.8, 0.8, 0.3)
    }
}
