import QtQuick
import QtQuick.Controls
import Velmor.Uix.Impl as UI
import Velmor.Screens.Impl as T

// The hero image filling the view (cropped to cover) with the message over its bottom.
T.VelmorUpgradeView {
    id: view
    clip: true

    Image {
        objectName: "hero"
        anchors.fill: parent
        source: UI.Resources.url("resource/views/velmor/upgrade_hero.jpg")
        fillMode: Image.PreserveAspectCrop
        smooth: true
    }
    Rectangle {
        anchors.fill: messageLabel
        visible: messageLabel.text.length > 0
        color: Qt.rgba(0, 0, 0, 0.45)
    }
    Label {
        id: messageLabel
        objectName: "message"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        padding: 15
        text: view.message
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        color: "#f0f0f0"
        font.pixelSize: 18
    }
}
