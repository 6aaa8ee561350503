import QtQuick
import QtQuick.Controls
import Velmor.Uix as U
import Velmor.Uix.Impl as UI
import Velmor.Screens.Impl as T

// Step 3 of the log upload wizard: what the lap analysis found, and the lap recalculation.
T.LapRecalculationScreen {
    id: screen

    Column {
        id: body
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        topPadding: 20
        spacing: 15

        Label {
            objectName: "info_text"
            width: body.width
            height: body.height - body.topPadding - 50 - 45 - body.spacing * 2
            textFormat: Text.RichText
            text: screen.info_text
            font.pixelSize: 15
            color: Qt.rgba(1, 1, 1, 0.8)
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.WordWrap
        }
        Item {
            objectName: "laptiming_status"
            width: body.width
            height: 50
            opacity: screen.status_visible ? 1 : 0
            visible: screen.status_visible

            ProgressBar {
                objectName: "laptiming_progress"
                anchors.horizontalCenter: parent.horizontalCenter
                width: parent.width * 0.8
                height: 20
                from: 0
                to: 100
                value: screen.manager.laptiming_progress
            }
            Label {
                objectName: "laptiming_text"
                anchors.horizontalCenter: parent.horizontalCenter
                y: 24
                font.pixelSize: 14
                textFormat: Text.PlainText
                text: screen.status_text
            }
        }
        Row {
            width: body.width
            height: 45
            spacing: 15
            U.NewIconButton {
                objectName: "skip_button"
                width: Math.floor((parent.width - parent.spacing) / 2)
                height: parent.height
                icon: UI.Fonts.md("arrow-right")
                label_text: screen.left_button_text
                enabled: screen.buttons_enabled
                onOn_release: screen.left_pressed()
            }
            U.NewIconButton {
                objectName: "recalculate_button"
                width: Math.floor((parent.width - parent.spacing) / 2)
                height: parent.height
                icon: UI.Fonts.md("refresh")
                label_text: "Recalculate"
                enabled: screen.buttons_enabled
                onOn_release: screen.recalculate_pressed()
            }
        }
    }
}
