import QtQuick

// Over a scroll view's content, taking only the wheel: each notch moves the content a fixed
// distance, held inside its bounds. The view's own wheel handling works out a flick speed from
// the time between events, and drops a notch that comes without time since the last one (an
// event handed on by a dialog, or several notches at once), so a list would move once and stop.
MouseArea {
    id: scroller

    // The view scrolled.
    property Flickable flickable: null
    property real distance: 114

    acceptedButtons: Qt.NoButton
    onWheel: wheel => {
        const f = scroller.flickable
        if (f) {
            const bottom = f.originY + Math.max(0, f.contentHeight - f.height)
            f.contentY = Math.max(f.originY, Math.min(bottom, f.contentY - wheel.angleDelta.y / 120 * scroller.distance))
            if (f.contentWidth > f.width) {
                const right = f.originX + f.contentWidth - f.width
                f.contentX = Math.max(f.originX, Math.min(right, f.contentX - wheel.angleDelta.x / 120 * scroller.distance))
            }
        }
        wheel.accepted = true
    }
}
