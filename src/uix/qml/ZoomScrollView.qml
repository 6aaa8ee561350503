import QtQuick
import Velmor.Uix.Impl as T

// A scroll view that leaves two-finger gestures and the wheel to its content; a release past
// either end springs back in 0.2 s.
T.ZoomScrollView {
    id: control

    default property alias content: flick.flickableData
    property alias contentWidth: flick.contentWidth
    property alias contentHeight: flick.contentHeight
    property alias contentX: flick.contentX
    property alias contentY: flick.contentY

    implicitWidth: 300
    implicitHeight: 300
    clip: true
    flickable: flick

    Flickable {
        id: flick
        objectName: "zoom_flickable"
        anchors.fill: parent
        interactive: control.touch_count < 2
        flickableDirection: Flickable.VerticalFlick
        rebound: Transition {
            NumberAnimation { properties: "x,y"; duration: 200; easing.type: Easing.OutQuad }
        }
    }
}
