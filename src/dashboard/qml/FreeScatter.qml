pragma ComponentBehavior: Bound
import QtQuick
import Velmor.Dashboard.Impl as T

// A frame of the free-form page: its background, the gauge widget (added from C++) and the
// four corner handles. The alphas the C++ sets are reached in 0.5 s.
T.FreeScatter {
    id: frame

    property real shown_background_alpha: background_alpha
    property real shown_handle_alpha: handle_alpha
    Behavior on shown_background_alpha { NumberAnimation { duration: 500 } }
    Behavior on shown_handle_alpha { NumberAnimation { duration: 500 } }

    Rectangle {
        anchors.fill: parent
        z: -1
        color: Qt.rgba(0.075, 0.075, 0.075, frame.shown_background_alpha)
    }
    Repeater {
        model: ["tl", "tr", "bl", "br"]
        DragCorner {
            id: handle
            required property string modelData
            z: 2
            corner: handle.modelData
            width: frame.corner_size
            height: frame.corner_size
            x: handle.at_left ? 0 : frame.width - handle.width
            y: handle.at_top ? 0 : frame.height - handle.height
            background_alpha: frame.shown_handle_alpha
        }
    }
}
