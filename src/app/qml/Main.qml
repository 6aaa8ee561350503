import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

ApplicationWindow {
    id: window
    width: 1200
    height: 675
    visible: true
    title: "Velmor"

    Material.theme: Material.Dark
    Material.primary: Material.BlueGrey
    Material.accent: Material.Red
    color: "#151515"

    Label {
        anchors.centerIn: parent
        text: Qt.application.name + " " + Qt.application.version
        color: "#b3b3b3"
        font.pixelSize: 18
    }
}
