import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velmor.Screens.Impl as T

// A screen that is not built yet says so, with what it was asked to show.
T.PlaceholderScreen {
    id: screen

    Rectangle {
        anchors.fill: parent
        color: "#151515"
    }

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 40, 520)
        spacing: 14

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: badge.implicitWidth + 24
            height: badge.implicitHeight + 10
            radius: height / 2
            color: "#6c2828"
            Label {
                id: badge
                objectName: "not_built_badge"
                anchors.centerIn: parent
                text: "NOT BUILT YET"
                font.pixelSize: 13
                font.bold: true
                color: "#dedede"
            }
        }
        Label {
            objectName: "placeholder_name"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: screen.screen_name
            textFormat: Text.PlainText
            font.pixelSize: 22
            color: "#dedede"
        }
        Label {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: "This screen is a placeholder: its content comes with a later version."
            color: "#b3b3b3"
            font.pixelSize: 15
        }
        Label {
            objectName: "placeholder_state"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            visible: text.length > 0
            text: screen.state_text
            textFormat: Text.PlainText
            color: "#8c8c8c"
            font.pixelSize: 13
        }
    }
}
