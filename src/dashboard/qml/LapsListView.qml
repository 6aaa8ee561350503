pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Velmor.Dashboard.Impl as T
import Velmor.Uix as U

// The laps list's look: the rows of the list (the C++ LapsListView, a list model the dashboard
// owns, so the root here is an Item that shows it) one SelectableLapLabel each, 5 apart; a wheel
// notch scrolls 114; the scroll bar is 20 wide (over the rows' right padding), none on a phone or
// tablet. While laps load a black veil lies over the list and takes every touch.
Item {
    id: view

    property T.LapsListView model: null
    readonly property bool mobile: Qt.platform.os === "android" || Qt.platform.os === "ios"
    property real scroll_wheel_distance: 114
    property real bar_width: view.mobile ? 0 : 20
    readonly property bool loading: view.model !== null && view.model.laps_loading

    implicitWidth: 250
    implicitHeight: 400

    ListView {
        id: list
        objectName: "laps_list"
        anchors.fill: parent
        clip: true
        spacing: 5
        reuseItems: true
        pressDelay: 0
        boundsBehavior: Flickable.StopAtBounds
        flickableDirection: Flickable.VerticalFlick
        model: view.model

        ScrollBar.vertical: ScrollBar {
            width: view.bar_width
            visible: view.bar_width > 0
            policy: list.contentHeight > list.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
        }

        delegate: SelectableLapLabel {
            required property int index
            required kind
            required title
            required live
            required selected
            required lap_color
            required avatar
            width: ListView.view.width
            onTick_requested: ticked => view.model.set_lap_ticked(index, ticked)
            onDelete_pressed: view.model.laps_list_delete(index)
            onRow_released: view.model.row_released(index)
        }
    }

    // A lap completed live comes in directly below its car's row and pushes the rows below it
    // down: while the mouse is over the list (a press included) the list holds such rows, so
    // that a click lands on the row it was aimed at; they come in when the mouse leaves.
    HoverHandler {
        id: pointer
        objectName: "laps_pointer"
    }
    Binding {
        target: view.model
        property: "rows_held"
        value: pointer.hovered
        when: view.model !== null
    }

    // Over the rows, taking only the wheel.
    U.WheelScroller {
        objectName: "scroll_wheel"
        anchors.fill: list
        flickable: list
        distance: view.scroll_wheel_distance
    }

    Rectangle {
        objectName: "veil"
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.5)
        visible: view.loading
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            preventStealing: true
            onWheel: wheel => wheel.accepted = true
        }
    }
}
