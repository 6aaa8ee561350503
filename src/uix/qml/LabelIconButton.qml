import QtQuick
import Velmor.Uix.Impl as T

T.LabelIconButton {
    id: control

    implicitWidth: 120
    implicitHeight: 50

    Rectangle {
        anchors.fill: parent
        objectName: "tile"
        radius: Math.max(0.01, 0.2 * height)
        color: control.tile_color
        antialiasing: true
    }

    Item {
        id: box
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        readonly property real share: (width - 8) / 4

        Text {
            id: glyph
            objectName: "icon"
            x: 0
            width: box.share
            height: box.height
            textFormat: Text.PlainText
            text: control.icon
            color: control.icon_color
            opacity: control.enabled ? 1 : 0.38
            font.family: T.Fonts.icon_family
            font.pixelSize: control.icon_size
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        Text {
            objectName: "title"
            x: box.share + 8
            width: box.width - x
            height: box.height
            text: control.title
            textFormat: Text.PlainText
            color: control.title_color
            opacity: control.enabled ? 1 : 0.38
            font.family: T.Fonts.regular_family
            font.pixelSize: control.title_font_size
            horizontalAlignment: Text.AlignLeft
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.WordWrap
            elide: Text.ElideRight
        }
    }
}
