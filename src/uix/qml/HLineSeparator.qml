import QtQuick

// A thin rule across the full width, 5 high: 1 thick, its lower edge at the middle.
Item {
    implicitHeight: 5
    implicitWidth: 100

    Rectangle {
        objectName: "rule"
        width: parent.width
        height: 1
        y: parent.height / 2 - height
        color: Qt.rgba(0.8, 0.8, 0.8, 0.3)
    }
}
