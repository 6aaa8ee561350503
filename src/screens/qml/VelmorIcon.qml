import QtQuick
import Velmor.Uix.Impl as UI
import Velmor.Screens.Impl as T

// The service logo, scaled to fit.
T.VelmorIcon {
    Image {
        anchors.fill: parent
        source: UI.Resources.url("resource/views/velmor/velmor_logo_400px.png")
        fillMode: Image.PreserveAspectFit
        smooth: true
        mipmap: true
    }
}
