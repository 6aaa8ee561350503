import QtQuick
import QtQuick.Controls
import Velmor.Uix as U
import Velmor.Uix.Impl as UI
import Velmor.Screens.Impl as T

// Step 4 of the log upload wizard: the upload's state, its progress and the action button.
T.UploadScreen {
    id: screen

    Column {
        id: body
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        spacing: 15

        Item {
            width: body.width
            height: body.height - progress.height - 45 - body.spacing * 2
            Column {
                anchors.centerIn: parent
                width: parent.width
                spacing: 8
                Text {
                    objectName: "status_icon"
                    anchors.horizontalCenter: parent.horizontalCenter
                    textFormat: Text.PlainText
                    text: UI.Fonts.md(screen.status_icon)
                    font.family: UI.Fonts.material_family
                    font.pixelSize: 40
                    color: screen.status_color
                }
                Text {
                    objectName: "status_label"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    textFormat: Text.RichText
                    text: screen.status_label
                    font.pixelSize: 15
                    color: "white"
                }
            }
        }
        Item {
            id: progress
            objectName: "upload_progress_area"
            width: body.width
            height: screen.progress_visible ? screen.progress_height + 10 : 0
            visible: screen.progress_visible

            ProgressBar {
                objectName: "upload_progress"
                anchors.horizontalCenter: parent.horizontalCenter
                width: parent.width * 0.8
                height: 20
                from: 0
                to: 100
                value: screen.progress_value
            }
            Label {
                objectName: "upload_progress_text"
                anchors.horizontalCenter: parent.horizontalCenter
                y: 24
                font.pixelSize: 14
                color: Qt.rgba(1, 1, 1, 0.8)
                textFormat: Text.PlainText
                text: screen.progress_text
            }
        }
        U.NewIconButton {
            objectName: "action_button"
            width: body.width
            height: 45
            icon: UI.Fonts.md(screen.action_icon)
            label_text: screen.action_text
            enabled: screen.action_enabled
            visible: screen.action_visible
            onOn_release: screen.action_pressed()
        }
    }
}
