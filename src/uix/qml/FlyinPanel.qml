import QtQuick
import QtQuick.Controls.Material
import Velmor.Uix.Impl as T

// The fly-in panel: its sliding part, the handle strip and the content box side by side over
// the theme's light background; the panel's own items go in by the order they are declared.
T.FlyinPanel {
    id: panel

    Rectangle {
        objectName: "flyin_sliding"
        color: Material.color(Material.Grey, Material.Shade800)

        // The panel covers what lies under it: a pointer over the panel, hovering or pressing,
        // reaches the handle and the content only, never a gauge beneath.
        MouseArea {
            objectName: "flyin_pointer_stop"
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.AllButtons
            onWheel: wheel => wheel.accepted = true
        }
        FlyinHandle {
            objectName: "flyin_handle"
            x: 0
            width: 20
            height: parent.height
            onOn_release: panel.toggle()
        }
        Item {
            objectName: "flyin_content"
            x: 20
            width: parent.width - 20
            height: parent.height
        }
    }
}
