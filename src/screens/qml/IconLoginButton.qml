import QtQuick
import Velmor.Uix as U
import Velmor.Uix.Impl as UI
import Velmor.Screens.Impl as T

// The square login button: the service logo over "LOGIN".
T.IconLoginButton {
    id: button
    implicitWidth: 150
    implicitHeight: 150
    opacity: pressed ? 0.7 : 1.0

    Image {
        x: 0
        y: 0
        width: button.width
        height: button.height - caption.height
        source: UI.Resources.url("resource/views/velmor/velmor_logo_400px.png")
        fillMode: Image.PreserveAspectFit
        smooth: true
        mipmap: true
    }
    U.FieldLabel {
        id: caption
        objectName: "caption"
        y: button.height - height
        width: button.width
        height: button.height / 5
        text: "LOGIN"
        weight: "regular"
        font.pixelSize: Math.max(1, Math.round(height * 0.6))
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
