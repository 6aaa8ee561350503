import QtQuick
import QtQuick.Controls.Material.impl
import Velmor.Uix.Impl as T

// A pill with a glyph and a label over a drop shadow; the whole drawing shrinks while the press
// is held and springs back when it is lifted.
T.BetterButtonBehavior {
    id: control

    property string icon: "+"
    property string label_text
    property real _scale: 1.0

    implicitHeight: 35
    implicitWidth: content.implicitWidth + 20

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

        Rectangle {
            objectName: "pill"
            anchors.fill: parent
            radius: height / 4
            antialiasing: true
            color: control.pressed ? Qt.rgba(0.15, 0.15, 0.15, 1) : Qt.rgba(0.2, 0.2, 0.2, 1)
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.25)
            layer.enabled: true
            layer.effect: ElevationEffect {
                elevation: 8
            }
        }

        Row {
            id: content
            anchors.centerIn: parent
            spacing: 8

            Text {
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: control.icon
                color: "white"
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
