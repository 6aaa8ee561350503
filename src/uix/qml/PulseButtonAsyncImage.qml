import QtQuick
import Velmor.Uix.Impl as T

// An image from a URL or path as a pulsing button: cover fit, tinted light grey, its corners
// painted in the row's background so that it looks rounded.
PulseButtonBehaviorBase {
    id: control

    property url source
    property color rounded_corner_mask_color: T.Colors.items_background

    implicitWidth: 80
    implicitHeight: 80

    Image {
        id: image
        objectName: "image"
        anchors.fill: parent
        source: control.source
        asynchronous: true
        fillMode: Image.PreserveAspectCrop
        clip: true
    }
    // The tint (e5e5e5) multiplies every channel by 0.898: the same as black at 0.102 over it.
    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.102)
    }
    // A band in the mask colour whose inner edge is the rounded outline (radius 5).
    Rectangle {
        x: -2
        y: -2
        width: parent.width + 4
        height: parent.height + 4
        color: "transparent"
        radius: 7.8
        antialiasing: true
        border.width: 2.8
        border.color: control.rounded_corner_mask_color
    }
}
