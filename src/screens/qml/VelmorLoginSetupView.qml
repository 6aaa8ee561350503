import QtQuick
import Velmor.Uix as U
import Velmor.Screens.Impl as T

// The setup page that logs in: the form at the bottom left of the page.
T.VelmorLoginSetupView {
    id: page

    username: emailField
    password: passwordField

    InfoViewBody {
        view: page

        Column {
            objectName: "login_form"
            x: 5
            width: Math.min(350, page.width - 10)
            height: 385
            // Clear of the wizard's Skip button below it, the status's second line included.
            y: page.height - height - 20
            spacing: 5
            leftPadding: 5
            rightPadding: 5
            readonly property real innerWidth: width - leftPadding - rightPadding

            Item { width: 1; height: 100 }

            U.FieldInput {
                id: emailField
                objectName: "username"
                width: parent.innerWidth
                height: 45
                placeholderText: "email"
                inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
            }
            U.FieldInput {
                id: passwordField
                objectName: "password"
                width: parent.innerWidth
                height: 45
                placeholderText: "password"
                echoMode: TextInput.Password
                inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                onAccepted: page.do_login()
            }
            Item {
                width: parent.innerWidth
                height: 50

                U.LabelIconButton {
                    objectName: "login_button"
                    x: 0
                    width: 120
                    height: 50
                    title: "Login"
                    icon: page.next_icon
                    onOn_release: page.do_login()
                }
                U.LabelIconButton {
                    objectName: "register_button"
                    x: parent.width - width
                    width: 180
                    height: 50
                    title: "Register"
                    icon: page.next_icon
                    onOn_release: page.register_account()
                }
            }
            U.FieldLabel {
                objectName: "status"
                width: parent.innerWidth
                height: 30
                text: page.status
                color: page.status_color
                wrapMode: Text.NoWrap
                font.pixelSize: 30
                // A long status shrinks to the line rather than being cut.
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 12
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            U.FieldLabel {
                objectName: "status_detail"
                width: parent.innerWidth
                height: 40
                text: page.status_detail
                color: page.status_color
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.pixelSize: 15
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignTop
            }
        }
    }
}
