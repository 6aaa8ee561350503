import QtQuick
import QtQuick.Controls

// A small panel that names a page: the centred label "Name" over a single-line field of at most
// 25 characters, whose text is the panel's name.
Column {
    id: panel
    property string name: ""
    readonly property int max_name_length: 25

    width: 300
    height: 70

    Text {
        width: panel.width
        height: 30
        text: "Name"
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: "white"
        font.pixelSize: 15
    }
    TextField {
        objectName: "rename_field"
        width: panel.width
        height: 40
        maximumLength: panel.max_name_length
        text: panel.name
        onTextEdited: panel.name = text
    }
}
