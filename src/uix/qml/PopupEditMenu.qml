import QtQuick
import Velmor.Uix.Impl as T

// The sliding corner menu of editors: the editors stack in the box over a 30 high row with
// cancel at the left and OK at the right, 5 of padding around, on a dark translucent panel that
// slides like the PopupMenu's, drawn only inside the menu's own box.
T.PopupEditMenu {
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
                objectName: "popup_edit_box"
                x: 5
                y: 5
                width: panel.width - 10
                height: Math.max(0, panel.height - 45)
            }
            Item {
                x: 5
                y: panel.height - 35
                width: panel.width - 10
                height: 30

                IconButton {
                    objectName: "cancel_button"
                    anchors.left: parent.left
                    width: 30
                    height: 30
                    text: T.Fonts.fa("xmark")
                    onOn_release: menu.on_cancel()
                }
                IconButton {
                    objectName: "ok_button"
                    anchors.right: parent.right
                    width: 30
                    height: 30
                    text: T.Fonts.fa("check")
                    onOn_release: menu.on_ok()
                }
            }
        }
    }
}
