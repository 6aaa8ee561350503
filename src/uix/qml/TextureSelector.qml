import QtQuick
import Velmor.Uix.Impl as T

// The texture row: its text on the left, the texture swatch (35 dp) at its right end.
T.TextureSelector {
    id: control

    implicitHeight: 45
    dropdown: menu

    FieldLabel {
        anchors.fill: parent
        anchors.rightMargin: 45
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: Text.AlignLeft
        text: control.text
        opacity: control.enabled ? 1 : 0.5
    }

    T.TextureSwatch {
        objectName: "selector_swatch"
        x: control.width - 45
        y: control.height - 5 - height
        width: 35
        height: 35
        texture: control.shown_texture
        opacity: control.enabled ? 1 : 0.5
    }

    FixedMDDropdownMenu {
        id: menu
        objectName: "texture_dropdown"
    }
}
