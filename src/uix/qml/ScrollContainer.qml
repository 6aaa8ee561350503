import QtQuick
import QtQuick.Controls

// A scroll view moved by its bars and by dragging its content; a wheel notch scrolls 114. The
// bars are 20 wide, and none on a phone or tablet.
Flickable {
    id: flick

    readonly property bool mobile: Qt.platform.os === "android" || Qt.platform.os === "ios"
    property real scroll_wheel_distance: 114
    property real bar_width: flick.mobile ? 0 : 20

    implicitWidth: 300
    implicitHeight: 300
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    ScrollBar.vertical: ScrollBar {
        width: flick.bar_width
        // Only while there is something to scroll: a bar left visible takes presses meant for
        // the content under it, even while it draws nothing.
        visible: flick.bar_width > 0 && flick.contentHeight > flick.height
        policy: flick.contentHeight > flick.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
    }
    ScrollBar.horizontal: ScrollBar {
        height: flick.bar_width
        visible: flick.bar_width > 0 && flick.contentWidth > flick.width
        policy: flick.contentWidth > flick.width ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
    }

    // Over the content, taking only the wheel.
    WheelScroller {
        objectName: "scroll_wheel"
        parent: flick
        anchors.fill: parent
        z: 1
        flickable: flick
        distance: flick.scroll_wheel_distance
    }
}
