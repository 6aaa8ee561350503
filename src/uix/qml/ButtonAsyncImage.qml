import QtQuick
import Velmor.Uix.Impl as T

// An image from a URL or path that presses and releases.
T.BetterButtonBehavior {
    id: control

    property url source
    property int fillMode: Image.PreserveAspectFit
    readonly property alias status: image.status

    implicitWidth: image.implicitWidth
    implicitHeight: image.implicitHeight

    Image {
        id: image
        objectName: "image"
        anchors.fill: parent
        source: control.source
        asynchronous: true
        fillMode: control.fillMode
    }
}
