import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velmor.Uix as U
import Velmor.Uix.Impl as UI
import Velmor.Screens.Impl as T

// The login form: the service logo beside the fields in landscape, above them in portrait.
T.LoginDialog {
    id: login

    username: emailField
    password: passwordField

    readonly property bool landscape: orientation === "horizontal"
    readonly property real boxSpacing: 15
    readonly property real sidePadding: 10
    readonly property real logoWidth: landscape ? (width - 2 * sidePadding - boxSpacing) / 2 : width - 2 * sidePadding
    readonly property real logoHeight: landscape ? height : (height - boxSpacing) / 2

    Image {
        id: logo
        objectName: "logo"
        x: login.sidePadding
        y: 0
        width: login.logoWidth
        height: login.logoHeight
        source: UI.Resources.url("resource/views/velmor/velmor_logo_400px.png")
        fillMode: Image.PreserveAspectFit
        smooth: true
        mipmap: true
    }

    Column {
        id: form
        objectName: "form"
        x: login.landscape ? logo.x + logo.width + login.boxSpacing : login.sidePadding
        width: login.landscape ? login.width - x - login.sidePadding : login.width - 2 * login.sidePadding
        // Centred vertically in its share of the box, as high as its contents.
        y: login.landscape ? (login.height - height) / 2
                           : logo.height + login.boxSpacing + Math.max(0, (login.height - logo.height - login.boxSpacing - height) / 2)
        spacing: login.boxSpacing

        TextField {
            id: emailField
            objectName: "username"
            width: parent.width
            placeholderText: "email"
            maximumLength: 100
            inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
            font.pixelSize: 16
            Material.accent: Material.Red

            Label {
                objectName: "username_helper"
                anchors.top: parent.bottom
                anchors.topMargin: -4
                x: emailField.leftPadding
                visible: login.username_error
                text: "Email is required"
                color: Material.color(Material.Red, Material.Shade300)
                font.pixelSize: 12
            }
        }

        TextField {
            id: passwordField
            objectName: "password"
            width: parent.width
            placeholderText: "password"
            maximumLength: 100
            echoMode: TextInput.Password
            inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
            font.pixelSize: 16
            Material.accent: Material.Red
            onAccepted: login.do_login()

            Label {
                objectName: "password_helper"
                anchors.top: parent.bottom
                anchors.topMargin: -4
                x: passwordField.leftPadding
                visible: login.password_error
                text: "Password is required"
                color: Material.color(Material.Red, Material.Shade300)
                font.pixelSize: 12
            }
        }

        U.FieldLabel {
            objectName: "status"
            width: parent.width
            height: 30
            text: login.status
            font.pixelSize: 18
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }
}
