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
        antialiasing: true
        radius: Math.round(control.radius.length > 0 ? control.radius[0] : 0)
        color: control.body_color
        border.width: control.border_width
        border.color: control.border_width > 0 ? control.border_color : "transparent"

        // Shrinks while pressed; springs back on release.
        states: State {
            name: "pressed"
            when: control.pressed
            PropertyChanges { target: body; scale: 0.95 }
        }
        transitions: [
            Transition {
                to: "pressed"
                NumberAnimation { property: "scale"; duration: 80; easing.type: Easing.OutQuad }
            },
            Transition {
                from: "pressed"
                NumberAnimation { property: "scale"; duration: 150; easing.type: Easing.OutBack }
            }
        ]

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
