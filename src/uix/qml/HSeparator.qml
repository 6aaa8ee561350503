import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// A 50-high band in the theme's accent colour (Red 500) with its text centred at 20.
Rectangle {
    id: band

    property string text

    implicitWidth: 200
    implicitHeight: 50
    color: Material.color(Material.Red)

    Label {
        objectName: "separator_text"
        anchors.centerIn: parent
        text: band.text
        textFormat: Text.PlainText
        font.pixelSize: 20
    }
}
