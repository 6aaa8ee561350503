pragma ComponentBehavior: Bound
import QtQuick
import Velmor.Uix.Impl as T

T.NewIconButton {
    id: control

    implicitHeight: 35
    implicitWidth: content.implicitWidth + 20

    // Shrinks while the press is held; springs back when it is lifted.
    states: State {
        name: "held"
        when: control.held
        PropertyChanges { target: control; _scale: 0.95 }
    }
    transitions: [
        Transition {
            to: "held"
            NumberAnimation { property: "_scale"; duration: 80; easing.type: Easing.OutQuad }
        },
        Transition {
            from: "held"
            NumberAnimation { property: "_scale"; duration: 150; easing.type: Easing.OutBack }
        }
    ]

    Item {
        id: body
        objectName: "body"
        anchors.fill: parent
        scale: control._scale
        // The body colour, read by the tests.
        readonly property color color: control.body_color

        // One quarter per corner, each clipped to its quadrant, so that every corner has its
        // own radius (whole pixels); the border is inset by its width, radii reduced by it.
        Repeater {
            model: 4
            Item {
                id: quarter
                required property int index
                readonly property bool is_right: index === 1 || index === 2
                readonly property bool is_bottom: index >= 2
                readonly property real corner: Math.round(Math.max(0, control.radius.length > index
                                                                       ? control.radius[index] : 0))
                x: is_right ? Math.floor(body.width / 2) : 0
                y: is_bottom ? Math.floor(body.height / 2) : 0
                width: is_right ? body.width - x : Math.floor(body.width / 2)
                height: is_bottom ? body.height - y : Math.floor(body.height / 2)
                clip: true

                Rectangle {
                    x: quarter.is_right ? -quarter.x : 0
                    y: quarter.is_bottom ? -quarter.y : 0
                    width: Math.round(body.width)
                    height: Math.round(body.height)
                    radius: quarter.corner
                    antialiasing: true
                    color: control.body_color
                    border.width: control.border_width > 0 ? Math.max(1, Math.round(control.border_width)) : 0
                    border.color: control.border_width > 0 ? control.border_color : "transparent"
                }
            }
        }

        Row {
            id: content
            anchors.centerIn: parent
            spacing: 8
            // A disabled button reads as one: its body colour alone is close to the enabled one.
            opacity: control.enabled ? 1 : 0.4

            Text {
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: control.icon
                color: "white"
                font.family: T.Fonts.material_family
                font.pixelSize: 23
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                visible: text.length > 0
                text: control.label_text
                textFormat: Text.PlainText
                color: "white"
                font.family: T.Fonts.regular_family
                font.pixelSize: 14
            }
        }
    }
}
