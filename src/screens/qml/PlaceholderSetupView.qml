import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velmor.Screens.Impl as T

// The first-run setup is not built yet: this panel covers the tabs and says so.
T.PlaceholderSetupView {
    id: view

    Rectangle {
        anchors.fill: parent
        color: "#151515"
        // Touches stay on the panel.
        MouseArea { anchors.fill: parent }
    }

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 40, 520)
        spacing: 16

        Label {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "Setup"
            font.pixelSize: 26
            font.bold: true
            color: "#dedede"
        }
        Label {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: "The first-run setup is not built yet."
            color: "#b3b3b3"
            font.pixelSize: 15
        }
        Button {
            objectName: "setup_continue"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "CONTINUE"
            highlighted: true
            onClicked: view.finish()
        }
    }
}
