import QtQuick
import QtQuick.Controls
import Velmor.Uix as U
import Velmor.Uix.Impl as UI
import Velmor.Gauges.Impl as T

// The bitmap gauge's "Settings" tab: the picture's preview with "Select" at its bottom right
// and the chosen file's name below it, then the settings panel.
T.BitmapCustomizationView {
    id: tab

    panel: settings_panel
    preview_size: Qt.size(preview.width, preview.height)

    Item {
        id: picture_area
        y: 25
        width: tab.width
        height: 160

        Image {
            id: preview
            objectName: "bitmap_preview"
            anchors.centerIn: parent
            width: 250
            height: 150
            fillMode: Image.PreserveAspectFit
            mipmap: true
            source: tab.preview_source
        }
        Button {
            id: select
            objectName: "bitmap_select"
            anchors.right: preview.right
            anchors.bottom: preview.bottom
            text: "Select"
            onClicked: tab.select_image()
            background: Rectangle { radius: 0; color: select.down ? UI.Colors.dark_accent : UI.Colors.button }
            contentItem: Row {
                spacing: 6
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: UI.Fonts.md("folder-open")
                    font.family: UI.Fonts.material_family
                    font.pixelSize: 20
                    color: "white"
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: select.text
                    font.pixelSize: 15
                    color: "white"
                }
            }
        }
    }
    Text {
        id: file_label
        objectName: "bitmap_file_name"
        anchors.horizontalCenter: parent.horizontalCenter
        y: picture_area.y + picture_area.height + 10
        width: tab.width * 0.8
        height: 25
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideMiddle
        textFormat: Text.PlainText
        text: tab.file_name
        color: "white"
        font.pixelSize: 15
    }
    U.SettingsPanel {
        id: settings_panel
        objectName: "settings_panel"
        y: file_label.y + file_label.height + 10
        width: tab.width
        height: tab.height - y - 25
        overscroll: false
    }
}
