import QtQuick
import Velmor.Uix
import Velmor.Dashboard.Impl as T

// The free-form page, bottom to top: the note of an empty page, the gauge area with its
// frames, the snap grid, and the snap selector in the top left corner (hidden while locked);
// a green outline while unlocked.
T.FreeformView {
    id: page

    implicitWidth: 800
    implicitHeight: 600
    gauge_container: area

    AddGaugeUserNote {
        objectName: "add_gauge_note"
        anchors.centerIn: parent
        enabled: page.empty_gauges
        onOn_add_gauge: page.add_new_gauge()
    }
    Item {
        id: area
        objectName: "gauge_container"
        anchors.fill: parent
    }
    FreeformSnapGrid {
        objectName: "snap_grid"
        anchors.fill: area
        z: 1000
        snap_percent: page.snap_grid_percent
        shown: !page.locked
    }
    Rectangle {
        id: selector
        objectName: "snap_selector"
        z: 1001
        x: 5
        y: 5
        width: page.locked ? 0 : 120
        height: page.locked ? 0 : 32
        visible: !page.locked
        enabled: !page.locked
        radius: 5
        color: "black"
        border.width: 1
        border.color: Qt.rgba(0.45, 0.65, 0.72, 0.85)

        Text {
            anchors.centerIn: parent
            text: page.snap_grid_label
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 14
        }
        MouseArea {
            anchors.fill: parent
            onClicked: {
                if (snapMenu.items.length === 0) {
                    let rows = [];
                    for (const option of page.snap_options) {
                        const value = option.value;
                        rows.push({ "viewclass": "OneLineListItem", "text": option.label, "height": 45,
                                    "on_release": function() { page.snap_grid_percent = value; snapMenu.dismiss(); } });
                    }
                    snapMenu.items = rows;
                }
                snapMenu.open();
            }
        }
    }
    FixedMDDropdownMenu {
        id: snapMenu
        objectName: "snap_menu"
        caller: selector
        position: "center"
        width_mult: 2.5
    }
    Rectangle {
        anchors.fill: parent
        anchors.margins: 1
        z: 1002
        color: "transparent"
        border.width: 1
        border.color: page.locked ? "transparent" : "#27ae60"
    }
}
