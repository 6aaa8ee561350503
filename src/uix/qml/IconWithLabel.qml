import QtQuick
import Velmor.Uix.Impl as T

// A material icon (the empty "blank" glyph for a name the table lacks) over an optional
// caption, centred both ways; lines 1.2 high with a caption, 1 without. The caption is plain
// text.
Item {
    id: label

    property string icon
    property string icon_label
    property real icon_size: 20
    property color color: "white"
    property color icon_label_color: Qt.rgba(1, 1, 1, 1)
    property real font_size: 15
    readonly property real line_height: label.icon_label.length > 0 ? 1.2 : 1

    implicitWidth: Math.max(glyph.implicitWidth, caption.visible ? caption.implicitWidth : 0)
    implicitHeight: column.implicitHeight

    Column {
        id: column
        anchors.centerIn: parent

        Text {
            id: glyph
            objectName: "icon_glyph"
            anchors.horizontalCenter: parent.horizontalCenter
            text: T.Fonts.md(label.icon)
            color: label.color
            font.family: T.Fonts.material_family
            font.pixelSize: Math.max(1, Math.round(label.icon_size))
            lineHeightMode: Text.ProportionalHeight
            lineHeight: label.line_height
            horizontalAlignment: Text.AlignHCenter
        }
        Text {
            id: caption
            objectName: "icon_caption"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: label.icon_label.length > 0
            text: label.icon_label
            textFormat: Text.PlainText
            color: label.icon_label_color
            font.pixelSize: Math.max(1, Math.round(label.font_size))
            lineHeightMode: Text.ProportionalHeight
            lineHeight: label.line_height
            horizontalAlignment: Text.AlignHCenter
        }
    }
}
