import QtQuick
import QtQuick.Controls
import Velmor.Uix.Impl as UI

// A button of the preset views: a material icon before its text.
Button {
    id: control

    property string glyph

    contentItem: Row {
        spacing: 8
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: UI.Fonts.md(control.glyph)
            font.family: UI.Fonts.material_family
            font.pixelSize: 18
            color: control.enabled ? "white" : Qt.rgba(1, 1, 1, 0.38)
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            textFormat: Text.PlainText
            font: control.font
            color: control.enabled ? "white" : Qt.rgba(1, 1, 1, 0.38)
        }
    }
}
