import QtQuick
import Velmor.Uix.Impl as T

T.NewIconButton {
    id: control

    implicitHeight: 35
    implicitWidth: content.implicitWidth + 20

    // Shrinks while pressed; springs back on release.
    states: State {
        name: "pressed"
        when: control.pressed
        PropertyChanges { target: control; _scale: 0.95 }
    }
    transitions: [
        Transition {
            to: "pressed"
            NumberAnimation { property: "_scale"; duration: 80; easing.type: Easing.OutQuad }
        },
        Transition {
            from: "pressed"
            NumberAnimation { property: "_scale"; duration: 150; easing.type: Easing.OutBack }
        }
    ]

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
