pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Velmor.Uix.Impl as T

// A settings panel: its title, then one row per item, each drawn by the row of its kind.
T.SettingsPanel {
    id: panel

    // Whether the list may be dragged past its ends.
    property bool overscroll: true

    // The row of a kind.
    function row_file(kind: string): string {
        switch (kind) {
        case "title": return "SettingHeaderRow.qml"
        case "bool": return "SettingBoolRow.qml"
        case "options": return "SettingOptionsRow.qml"
        case "numeric":
        case "string": return "SettingTextRow.qml"
        case "note": return "SettingNoteRow.qml"
        default: return "SettingCustomRow.qml"
        }
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: content.implicitHeight
        clip: true
        boundsBehavior: panel.overscroll ? Flickable.DragAndOvershootBounds : Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { width: 15; policy: ScrollBar.AsNeeded }

        Column {
            id: content
            width: flick.width - 15

            SettingTitleRow {
                objectName: "settings_title"
                visible: panel.title.length > 0
                width: content.width
                text: panel.title
            }
            Text {
                objectName: "settings_message"
                visible: panel.message.length > 0
                width: content.width
                padding: 12
                text: panel.message
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: T.Colors.error
                font.pixelSize: 15
            }
            Repeater {
                model: panel.items
                delegate: Item {
                    id: row
                    required property T.SettingItem setting
                    required property string kind
                    width: content.width
                    height: loader.height
                    // Unsized: the loader takes its row's size, the row its own height.
                    Loader {
                        id: loader
                        Component.onCompleted: loader.setSource(panel.row_file(row.kind),
                                                                {"setting": row.setting, "width": Qt.binding(() => row.width)})
                    }
                }
            }
        }
    }
}
