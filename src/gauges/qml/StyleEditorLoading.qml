import QtQuick
import Velmor.Uix.Impl as UI

// What a style editor's dialog shows on its first opening, while the editor is built.
Item {
    objectName: "style_editor_loading"
    Text {
        anchors.centerIn: parent
        text: "Loading..."
        textFormat: Text.PlainText
        color: UI.Colors.foreground
        font.pixelSize: 25
    }
}
