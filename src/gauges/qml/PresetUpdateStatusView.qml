import QtQuick
import QtQuick.Controls
import Velmor.Uix.Impl as UI
import Velmor.Gauges.Impl as T

// The content of "Checking for updates": the bar and the catalogue's last message.
T.PresetUpdateStatusView {
    id: status

    objectName: "update_status"

    Column {
        anchors.centerIn: parent
        width: status.width - 40
        spacing: 16
        ProgressBar {
            objectName: "update_progress"
            width: parent.width
            from: 0
            to: 100
            value: status.progress_value
        }
        Text {
            objectName: "update_message"
            width: parent.width
            text: status.update_msg
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 14
            color: UI.Colors.foreground
        }
    }
}
