import QtQuick

// An action's preview: its title (cut at the right when too long) beside a 40 x 40 square of its
// colour.
Row {
    id: preview

    property string title
    property color action_color: "transparent"
    // The room the title may take.
    property real title_width: 200

    objectName: "color_action_preview"
    spacing: 10

    Text {
        objectName: "preview_title"
        width: Math.min(implicitWidth, preview.title_width)
        height: 40
        text: preview.title
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: "white"
        font.pixelSize: 18
        verticalAlignment: Text.AlignVCenter
    }
    Rectangle {
        objectName: "preview_color"
        width: 40
        height: 40
        color: preview.action_color
    }
}
