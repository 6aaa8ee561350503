import QtQuick
import Velmor.Screens.Impl as T

// Moves the content layer of an editable row where the row asks, with the row's easing, and
// writes its x back into the row.
Item {
    id: mover

    property T.EditableViewItemBase row: null
    property Item content: null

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
