import QtQuick
import QtQuick.Controls
import Velmor.Uix.Impl as T

// A short message near the bottom of the window, over everything (dialogs included).
T.Toast {
    id: control

    // Near the top of its parent instead of the bottom.
    property bool at_top: false

    // The highest place at or above y where a pill of height h covers no button row (the rows
    // come lowest first).
    function clear_of_buttons(y: real, h: real): real {
        let placed = y;
        for (const row of control.button_rows) {
            if (placed < row.bottom && placed + h > row.top) placed = row.top - h - 8;
        }
        return Math.max(8, placed);
    }

    parent: Overlay.overlay
    anchors.fill: parent
    z: 1000000
    visible: control._progress > 0

    Rectangle {
        id: pill
        objectName: "toast_pill"
        anchors.horizontalCenter: parent.horizontalCenter
        // Near the bottom, moved above an open dialog's buttons where it would cover them.
        y: control.at_top ? 20 : control.clear_of_buttons(parent.height - height - 48, height)
        width: Math.min(label.implicitWidth, control.width - 40)
        height: label.implicitHeight
        radius: Math.min(height / 2, 22)
        color: "#323232"
        border.width: 1
        border.color: "#4a4a4a"
        opacity: control._progress

        Label {
            id: label
            objectName: "toast_label"
            anchors.fill: parent
            text: control.text
            textFormat: Text.PlainText
            color: "#ffffff"
            font.pixelSize: 15
            leftPadding: 24
            rightPadding: 24
            topPadding: 12
            bottomPadding: 12
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.Wrap
        }
    }
}
