import QtQuick
import QtQuick.Controls
import Velmor.Uix.Impl as UI
import Velmor.Screens.Impl as T

// The log upload wizard: the stepper, the step's title and the four steps, the one shown sliding
// in from the right going forward and from the left going back.
T.LogUploader {
    id: shell

    log_converter_screen: converter
    channel_normalization_preview_screen: review
    lap_recalculation_screen: laps
    upload_screen: upload

    UI.ProgressStepper {
        id: stepper
        objectName: "stepper"
        x: 15
        y: 15
        width: shell.width - 30
        height: 20
        steps: 4
        current_step: shell.current_step
        completed_color: Qt.rgba(0.13, 0.77, 0.37, 1)
        current_color: Qt.rgba(0.23, 0.51, 0.96, 1)
        pending_color: Qt.rgba(0.22, 0.23, 0.25, 1)
        checkmark_color: "white"
    }
    Label {
        id: title
        objectName: "step_title"
        x: 15
        anchors.top: stepper.bottom
        anchors.topMargin: 10
        width: shell.width - 30
        height: 30
        verticalAlignment: Text.AlignVCenter
        font.bold: true
        textFormat: Text.PlainText
        text: shell.step_title
    }
    Item {
        id: manager
        objectName: "screen_manager"
        x: 15
        anchors.top: title.bottom
        anchors.topMargin: 10
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 10
        width: shell.width - 30
        clip: true

        property real slide: 1
        readonly property int sign: shell.transition_direction === "right" ? -1 : 1

        Connections {
            target: shell
            function onCurrent_screenChanged() {
                slideIn.stop()
                if (shell.transition_direction === "") {
                    manager.slide = 1
                } else {
                    manager.slide = 0
                    slideIn.start()
                }
            }
        }
        NumberAnimation {
            id: slideIn
            target: manager
            property: "slide"
            from: 0
            to: 1
            duration: 250
            easing.type: Easing.OutCubic
        }

        LogConverterScreen {
            id: converter
            width: manager.width
            height: manager.height
            visible: shell.current_screen === converter.name
            x: visible ? (1 - manager.slide) * manager.width * manager.sign : 0
        }
        ChannelNormalizationPreviewScreen {
            id: review
            width: manager.width
            height: manager.height
            visible: shell.current_screen === review.name
            x: visible ? (1 - manager.slide) * manager.width * manager.sign : 0
            converter_screen: converter
        }
        LapRecalculationScreen {
            id: laps
            width: manager.width
            height: manager.height
            visible: shell.current_screen === laps.name
            x: visible ? (1 - manager.slide) * manager.width * manager.sign : 0
        }
        UploadScreen {
            id: upload
            width: manager.width
            height: manager.height
            visible: shell.current_screen === upload.name
            x: visible ? (1 - manager.slide) * manager.width * manager.sign : 0
            upload_target: shell.upload_target
        }
    }
}
