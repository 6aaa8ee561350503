import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// A 30-high band in the theme's dark accent colour (Red 700) with its text centred at 16.
Rectangle {
    id: band

    property string text

    implicitWidth: 200
    implicitHeight: 30
    color: Material.color(Material.Red, Material.Shade700)

    Label {
        objectName: "separator_text"
        anchors.centerIn: parent
        text: band.text
        textFormat: Text.PlainText
        font.pixelSize: 16
    }
}
