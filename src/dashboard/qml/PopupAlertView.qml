pragma ComponentBehavior: Bound
import QtQuick
import Velmor.Uix
import Velmor.Uix.Impl as U
import Velmor.Dashboard.Impl as T

// The alert bar: the current screen fills the bar (its size and height moves are the bar's own);
// the upper half holds the message over its warning shape, the lower half the answer buttons.
T.PopupAlertView {
    id: bar

    Repeater {
        model: bar.screen_stack
        delegate: Item {
            id: page
            required property var modelData
            readonly property var screen: modelData

            width: bar.width
            height: bar.height
            // The stack slides to the current screen.
            x: page.screen === bar.current_screen ? 0 : -bar.width
            visible: page.screen === bar.current_screen
            Behavior on x { NumberAnimation { duration: 250; easing.type: Easing.OutQuad } }

            Rectangle {
                anchors.fill: parent
                color: page.screen.background_color
            }

            Item {
                id: messageArea
                width: parent.width
                height: parent.height / 2

                T.AlertShapeItem {
                    anchors.fill: parent
                    shape: page.screen.shape
                    color: page.screen.shape_color
                }
                FieldLabel {
                    id: messageLabel
                    objectName: "alert_message"
                    anchors.fill: parent
                    text: page.screen.message
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    wrapMode: Text.NoWrap
                    font.pixelSize: Math.max(1, Math.min(90, height))
                    color: "white"

                    SequentialAnimation on opacity {
                        running: page.screen.blinking
                        loops: Animation.Infinite
                        alwaysRunToEnd: true
                        NumberAnimation { to: 0; duration: 200 }
                        PauseAnimation { duration: 200 }
                        NumberAnimation { to: 1; duration: 200 }
                        PauseAnimation { duration: 200 }
                    }
                }
            }

            Row {
                y: parent.height / 2
                width: parent.width
                height: parent.height / 2

                IconButton {
                    objectName: "alert_no"
                    width: page.screen.is_question ? parent.width / 2 : 0
                    height: page.screen.is_question ? parent.height : 0
                    visible: page.screen.set_up && page.screen.is_question
                    text: U.Fonts.fa("xmark")
                    TapHandler { onTapped: page.screen.on_no() }
                }
                IconButton {
                    objectName: "alert_ok"
                    width: page.screen.is_question ? parent.width / 2 : parent.width
                    height: parent.height
                    visible: page.screen.set_up
                    text: U.Fonts.fa("check")
                    TapHandler { onTapped: page.screen.on_ok_yes() }
                }
            }
        }
    }
}
