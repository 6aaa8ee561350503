import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velmor.Uix.Impl as U

// A filled button with square corners: a material icon (by name) before its text.
Button {
    id: button

    property string glyph

    Material.background: U.Colors.button
    contentItem: Row {
        spacing: 6
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: U.Fonts.md(button.glyph)
            font.family: U.Fonts.material_family
            font.pixelSize: 18
            color: button.enabled ? "white" : Qt.rgba(1, 1, 1, 0.4)
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: button.text
            font: button.font
            color: button.enabled ? "white" : Qt.rgba(1, 1, 1, 0.4)
        }
    }
}
