import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

ApplicationWindow {
    id: window
    // Why the start failed, in plain words.
    required property string message
    width: 640
    height: 360
    visible: true
    title: "Velmor"

    Material.theme: Material.Dark
    Material.primary: Material.BlueGrey
    Material.accent: Material.Red
    color: "#151515"

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 16

        Label {
            text: "Velmor could not start"
            font.pixelSize: 22
            font.bold: true
        }
        Label {
            Layout.fillWidth: true
            Layout.fillHeight: true
            text: window.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#dedede"
        }
        Button {
            Layout.alignment: Qt.AlignRight
            text: "CLOSE"
            onClicked: Qt.quit()
        }
    }
}
