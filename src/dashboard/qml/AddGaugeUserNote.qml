import QtQuick
import Velmor.Uix.Impl as U

// The note of an empty free-form page: "Press (+) to add a new gauge"; the icon adds one.
Row {
    id: note

    signal on_add_gauge()

    readonly property color text_color: note.enabled ? "#313131" : "transparent"

    Text {
        width: 80
        height: 30
        text: "Press "
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignRight
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: 30
        color: note.text_color
    }
    Text {
        objectName: "add_icon"
        width: 40
        height: 30
        text: U.Fonts.fa("circle-plus")
        font.family: U.Fonts.icon_family
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: 30
        color: note.text_color

        MouseArea {
            anchors.fill: parent
            enabled: note.enabled
            onClicked: note.on_add_gauge()
        }
    }
    Text {
        width: 260
        height: 30
        text: " to add a new gauge"
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: 30
        color: note.text_color
    }
}
