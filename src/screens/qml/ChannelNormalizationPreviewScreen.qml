import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velmor.Uix as U
import Velmor.Uix.Impl as UI
import Velmor.Screens.Impl as T

// Step 2 of the log upload wizard: the log's channels as the normaliser named them.
T.ChannelNormalizationPreviewScreen {
    id: screen

    readonly property bool running: screen.manager.telemetry_normalization_in_progress
    readonly property bool failed: screen.manager.telemetry_normalization_failed

    onScroll_to_top: list.scroll_to_top()

    Column {
        id: body
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        topPadding: 20
        spacing: 15

        Label {
            id: statusText
            objectName: "status_text"
            width: body.width
            font.pixelSize: 14
            wrapMode: Text.WordWrap
            color: screen.failed ? Qt.rgba(0.95, 0.4, 0.4, 1) : Qt.rgba(1, 1, 1, screen.running ? 1 : 0.8)
            textFormat: Text.PlainText
            text: screen.running ? "Analyzing Channels..."
                  : screen.failed ? "Channel normalization failed. Please go back and try again."
                  : "System channels were detected automatically. Additional channels are left out by default; select any you want to keep."
        }
        Item {
            width: body.width
            height: 28
            readonly property real inner: width - 20
            Label {
                x: 10
                width: parent.inner * 0.4
                height: parent.height
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: 14
                font.bold: true
                text: "Original"
            }
            Label {
                x: 10 + parent.inner * 0.4
                width: parent.inner * 0.4
                height: parent.height
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: 14
                font.bold: true
                text: "Normalized"
            }
            Label {
                x: 10 + parent.inner * 0.8
                width: 48
                height: parent.height
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: 14
                font.bold: true
                text: "Keep"
            }
        }
        ChannelNormalizationPreviewList {
            id: list
            objectName: "preview_list"
            width: body.width
            // What the status text, the column titles and the buttons leave, whatever the
            // number of lines the status wraps to in a narrow dialog.
            height: Math.max(48, body.height - body.topPadding - statusText.height - 28 - 45 - body.spacing * 3)
            model: screen.channel_rows
            onRow_toggled: (display_index, selected) => screen.toggle_row(display_index, selected)
            onSection_toggled: selected => screen.toggle_section(selected)
        }
        Row {
            width: body.width
            height: 45
            spacing: 15
            U.NewIconButton {
                objectName: "back_button"
                width: Math.floor((parent.width - parent.spacing) / 2)
                height: parent.height
                icon: UI.Fonts.md("arrow-left")
                label_text: "Back"
                enabled: !screen.running
                onOn_release: screen.back_pressed()
            }
            U.NewIconButton {
                objectName: "next_button"
                width: Math.floor((parent.width - parent.spacing) / 2)
                height: parent.height
                icon: UI.Fonts.md("arrow-right")
                label_text: "Next"
                enabled: !screen.running && !screen.failed
                onOn_release: screen.next_pressed()
            }
        }
    }
    U.GifProgressSpinner {
        objectName: "spinner"
        anchors.centerIn: parent
        width: 56
        height: 56
        visible: screen.running
    }
}
