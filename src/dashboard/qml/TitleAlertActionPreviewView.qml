import QtQuick

// An action's preview by its title alone (cut at the right when too long).
Text {
    id: preview

    property string title

    objectName: "title_action_preview"
    height: 40
    text: preview.title
    textFormat: Text.PlainText
    elide: Text.ElideRight
    color: "white"
    font.pixelSize: 18
    verticalAlignment: Text.AlignVCenter
}
