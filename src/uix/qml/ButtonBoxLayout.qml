import QtQuick
import QtQuick.Layouts
import Velmor.Uix.Impl as T

// The row container of list rows: a box of children in a row (or a column) on a rounded
// background that lights up under the pointer while presses are taken ("process" or "grab");
// a touch ripples and fades to 0.4 within 0.1 s.
T.BetterButtonBehavior {
    id: control

    default property alias content: box.data
    property string orientation: "horizontal"
    property real spacing: 0
    property real padding: 0
    property color background_color: T.Colors.items_background
    property color hovered_color: T.Colors.items_hover
    readonly property bool hovered: hover.hovered
    readonly property bool hover_lit: control.hovered
        && (control.touch_behavior === "grab" || control.touch_behavior === "process")
    property real ripple_fade: 0.4

    implicitWidth: box.implicitWidth + 2 * control.padding
    implicitHeight: box.implicitHeight + 2 * control.padding

    onOn_press: ripple.start()
    onPressedChanged: if (!control.pressed) ripple.fade()

    T.HoverBehavior {
        id: hover
    }

    Rectangle {
        objectName: "row_background"
        anchors.fill: parent
        radius: 8
        color: control.hover_lit ? control.hovered_color : control.background_color
    }
    TouchRipple {
        id: ripple
        anchors.fill: parent
        clip_radius: 8
        fade_from: 0.2
        fade_to: control.ripple_fade
        out_ms: 100
    }
    GridLayout {
        id: box
        anchors.fill: parent
        anchors.margins: control.padding
        flow: control.orientation === "vertical" ? GridLayout.TopToBottom : GridLayout.LeftToRight
        rows: control.orientation === "vertical" ? -1 : 1
        columns: control.orientation === "vertical" ? 1 : -1
        rowSpacing: control.spacing
        columnSpacing: control.spacing
    }
}
