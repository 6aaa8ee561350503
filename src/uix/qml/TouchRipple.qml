import QtQuick

// The ripple of the touch-ripple buttons: a white disc from the centre that stays inside the
// button's rounded box (corners of clip_radius; a circle when that is half the smaller side):
// it grows as a disc until it meets the shorter sides, then as a pill along the longer one.
Item {
    id: root

    property real scale_factor: 1
    property real fade_from: 0.3
    property real fade_to: 0.5
    property int in_ms: 300
    property int out_ms: 500
    property real clip_radius: 20
    property real radius: 0
    property real alpha: 0

    // Starts a new ripple (a running one is cancelled first).
    function start() {
        grow.stop()
        fadeOut.stop()
        root.radius = 0
        root.alpha = root.fade_from
        grow.start()
    }
    // Fades the ripple out from where it is.
    function fade() {
        grow.stop()
        if (root.alpha > 0) fadeOut.restart()
    }

    ParallelAnimation {
        id: grow
        NumberAnimation { target: root; property: "radius"; to: Math.max(root.width, root.height) * root.scale_factor; duration: root.in_ms }
        NumberAnimation { target: root; property: "alpha"; to: root.fade_to; duration: root.in_ms }
        onFinished: fadeOut.start()
    }
    NumberAnimation {
        id: fadeOut
        target: root
        property: "alpha"
        to: 0
        duration: root.out_ms
    }

    Rectangle {
        objectName: "ripple_disc"
        readonly property real side: Math.min(2 * root.radius, Math.max(root.width, root.height))
        anchors.centerIn: parent
        visible: root.alpha > 0
        width: Math.min(side, root.width)
        height: Math.min(side, root.height)
        radius: Math.min(Math.min(width, height) / 2, root.clip_radius)
        color: Qt.rgba(1, 1, 1, root.alpha)
        antialiasing: true
    }
}
