pragma ComponentBehavior: Bound
import QtQuick

// The laps list of the dashboard's laps panel: events, their devices and their laps; a lap row
// ticks and unticks its lap. A simple list over the laps-list model.
ListView {
    id: list

    // The laps list's rows; a tick box change is reported as lap_ticked.
    property alias laps_model: list.model
    signal lap_ticked(int row, bool ticked)

    clip: true
    spacing: 2

    delegate: Rectangle {
        id: row
        required property int index
        required property int kind
        required property string title
        required property bool live
        required property bool selected
        required property var lap_color

        width: ListView.view.width
        height: kind === 0 ? 36 : 30
        color: kind === 1 ? Qt.rgba(1, 1, 1, 0.10) : (kind === 2 ? Qt.rgba(1, 1, 1, 0.05) : "transparent")

        Rectangle {
            visible: row.kind === 0
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: 18
            radius: 3
            border.width: 2
            border.color: row.selected ? row.lap_color : Qt.rgba(1, 1, 1, 0.6)
            color: row.selected ? row.lap_color : "transparent"
        }
        Text {
            x: row.kind === 0 ? 34 : 8
            width: parent.width - x - 8
            anchors.verticalCenter: parent.verticalCenter
            text: row.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: row.live ? "#00E000" : "white"
            font.pixelSize: row.kind === 1 ? 15 : 14
            font.bold: row.kind !== 0
        }
        MouseArea {
            anchors.fill: parent
            enabled: row.kind === 0
            onClicked: list.lap_ticked(row.index, !row.selected)
        }
    }
}
