import QtQuick
import Velmor.Uix.Impl as U
import Velmor.Dashboard.Impl as T

// The share glyph with a camera picture that slides in (10 dp right, 18 dp down) and shows as
// the progress runs to 1.
T.ShareRecordButton {
    id: control

    implicitWidth: 40
    implicitHeight: 40

    Text {
        objectName: "share_glyph"
        anchors.fill: parent
        textFormat: Text.PlainText
        text: "\uf1e1"
        color: Qt.rgba(1, 1, 1, 0.8)
        font.family: U.Fonts.icon_family
        font.pixelSize: Math.max(1, control.height)
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    Text {
        objectName: "camera_image"
        width: control.width / 2
        height: control.height / 2
        x: (control.width - width) / 2 + control.shift_x * control.progress
        y: (control.height - height) / 2 + control.shift_y * control.progress
        opacity: control.progress
        visible: control.progress > 0
        textFormat: Text.PlainText
        text: U.Fonts.fa("camera")
        color: "#ffffff"
        style: Text.Outline
        styleColor: "#202020"
        font.family: U.Fonts.icon_family
        font.pixelSize: Math.max(1, height)
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
