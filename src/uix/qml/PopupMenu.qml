import QtQuick
import Velmor.Uix.Impl as T

// The sliding corner menu of rows: its panel slides in from beyond its upper right corner
// (0.5 s, easing out with an overshoot) and back out the same way (easing in), drawn only
// inside the menu's own box; the rows stack in the box between 10 of padding above and below.
T.PopupMenu {
    id: menu

    // 0: beyond the upper right corner, 1: in place (beyond 1 while it overshoots).
    property real slide: 0

    onShownChanged: {
        if (menu.shown) {
            slideOut.stop()
            slideIn.restart()
        } else {
            slideIn.stop()
            slideOut.restart()
        }
    }

    NumberAnimation {
        id: slideIn
        target: menu
        property: "slide"
        to: 1
        duration: 500
        easing.type: Easing.OutBack
    }
    SequentialAnimation {
        id: slideOut
        NumberAnimation {
            target: menu
            property: "slide"
            to: 0
            duration: 500
            easing.type: Easing.InBack
        }
        ScriptAction { script: menu.slide_out_finished() }
    }

    Item {
        objectName: "box_stencil"
        anchors.fill: parent
        clip: true

        Rectangle {
            id: panel
            objectName: "popup_panel"
            width: menu.width
            height: menu.height
            x: menu.width * (1 - menu.slide)
            y: -menu.height * (1 - menu.slide)
            color: Qt.rgba(0.15, 0.15, 0.15, 0.8)

            Item {
                objectName: "popup_menu_box"
                y: 10
                width: panel.width
                height: Math.max(0, panel.height - 20)
            }
        }
    }
}
