import QtQuick
import QtQuick.Controls
import Velmor.Uix.Impl as T

// The progress of a catalogue download: a bar from 0 to 100 over the latest message.
T.TracksUpdateStatusView {
    id: control

    implicitWidth: 340
    implicitHeight: 100

    Column {
        anchors.fill: parent
        anchors.margins: 10
        spacing: 10

        ProgressBar {
            objectName: "bar"
            width: parent.width
            height: 25
            from: 0
            to: 100
            value: control.progress
        }
        FieldLabel {
            objectName: "message"
            width: parent.width
            text: control.message
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 16
        }
    }
}
