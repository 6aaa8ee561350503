import QtQuick
import QtQuick.Controls
import Velmor.Uix.Impl as T

// A message (100 high, centred) over a progress bar 80 percent wide and 25 high, 15 below it.
T.ProgressPopup {
    id: control

    implicitWidth: 340
    implicitHeight: 140

    Column {
        anchors.fill: parent
        spacing: 15

        DialogMessage {
            objectName: "message"
            width: parent.width
            height: 100
            text: control.msg
            rich: control.rich
        }
        ProgressBar {
            objectName: "bar"
            anchors.horizontalCenter: parent.horizontalCenter
            width: parent.width * 0.8
            height: 25
            from: 0
            to: 100
            value: control.progress
        }
    }
}
