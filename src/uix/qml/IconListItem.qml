import QtQuick
import Velmor.Uix.Impl as T

// A one-line list row with a material icon to the left of its text.
OneLineListItem {
    id: control

    property string icon

    implicitHeight: 56
    text_left: 72

    Text {
        objectName: "row_icon"
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        text: T.Fonts.md(control.icon)
        color: control.enabled ? "white" : Qt.rgba(1, 1, 1, 0.38)
        font.family: T.Fonts.material_family
        font.pixelSize: 24
    }
}
