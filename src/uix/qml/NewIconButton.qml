import QtQuick
import Velmor.Uix.Impl as T

T.NewIconButton {
    id: control

    implicitHeight: 35
    implicitWidth: content.implicitWidth + 20

    Rectangle {
        id: body
        anchors.fill: parent
        objectName: "body"
        scale: control._scale
        antialiasing: true
        radius: Math.round(control.radius.length > 0 ? control.radius[0] : 0)
        color: control.body_color
        border.width: control.border_width
        border.color: control.border_width > 0 ? control.border_color : "transparent"

        Row {
            id: content
            anchors.centerIn: parent
            spacing: 8

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: control.icon
                color: "white"
                font.pixelSize: 23
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                visible: text.length > 0
                text: control.label_text
                color: "white"
                font.pixelSize: 14
            }
        }
    }
}
