import QtQuick
import QtQuick.Controls

// "Could not load - check your connection" with RETRY, at the bottom left.
Rectangle {
    id: bar

    signal retry()

    objectName: "connection_snackbar"
    x: 10
    y: parent ? parent.height - height - 10 : 0
    width: parent ? Math.max(parent.width / 2, 260) : 300
    height: 48
    radius: 4
    color: "#323232"
    Text {
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width - retry_button.width - 30
        text: "Could not load - check your connection"
        wrapMode: Text.WordWrap
        font.pixelSize: 13
        color: "white"
    }
    Button {
        id: retry_button
        objectName: "retry_button"
        anchors.right: parent.right
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        text: "RETRY"
        highlighted: true
        onClicked: bar.retry()
    }
}
