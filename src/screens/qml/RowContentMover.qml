import QtQuick
import Velmor.Screens.Impl as T

// Moves the content layer of an editable row where the row asks, with the row's easing, and
// writes its x back into the row. It also feeds the row's touches (press, horizontal moves in
// scene pixels, lift) to the row's swipe logic; its handler only watches, so the row's own
// buttons still take their taps.
Item {
    id: mover

    property T.EditableViewItemBase row: null
    property Item content: null

    anchors.fill: parent

    PointHandler {
        id: touch
        objectName: "row_touch"
        acceptedDevices: PointerDevice.TouchScreen
        property real last_x: 0
        onActiveChanged: {
            if (!mover.row) return
            if (touch.active) {
                touch.last_x = touch.point.scenePosition.x
                const on = mover.content !== null
                         && mover.content.contains(mover.content.mapFromItem(mover, touch.point.position))
                mover.row.touch_down(on)
            } else {
                mover.row.touch_up()
            }
        }
        onPointChanged: {
            if (!touch.active || !mover.row) return
            const x = touch.point.scenePosition.x
            const dx = x - touch.last_x
            touch.last_x = x
            if (dx !== 0) mover.row.touch_move(dx)
        }
    }

    NumberAnimation {
        id: slide
        target: mover.content
        property: "x"
        easing.type: Easing.InOutBack
    }
    Connections {
        target: mover.row
        function onMove_content(x: real, duration_ms: int) {
            slide.stop()
            if (!mover.content) return
            if (duration_ms <= 0) {
                mover.content.x = x
            } else {
                slide.to = x
                slide.duration = duration_ms
                slide.start()
            }
        }
    }
    Connections {
        target: mover.content
        function onXChanged() { if (mover.row && mover.content) mover.row.content_x = mover.content.x }
    }
    Component.onCompleted: if (mover.row) mover.row.has_look = true
}
