import QtQuick
import Velmor.Uix.Impl as T

// A touch-ripple icon button with a caption right below it, as wide as the button.
TouchRippleIconButton {
    id: control

    property string label_text

    glyph_size: 26

    Text {
        objectName: "caption"
        y: control.height
        width: control.width
        height: 20
        text: control.label_text
        textFormat: Text.PlainText
        color: control.enabled ? "white" : control.disabled_color
        font.family: T.Fonts.regular_family
        font.pixelSize: 12
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
}
