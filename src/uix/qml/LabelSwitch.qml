import QtQuick
import Velmor.Uix.Impl as T

// A label on the left and a switch 10 from the right edge that follows and sets active.
Text {
    id: control

    property bool active: false

    width: parent ? parent.width : 300
    height: 40
    font.family: T.Fonts.light_family
    font.pixelSize: 16
    color: "#dedede"
    textFormat: Text.PlainText
    elide: Text.ElideRight
    verticalAlignment: Text.AlignVCenter
    rightPadding: toggle.width + 20

    BetterSwitch {
        id: toggle
        objectName: "label_switch_toggle"
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        checked: control.active
        onCheckedChanged: control.active = checked
    }
}
