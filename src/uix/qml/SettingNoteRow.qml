import QtQuick
import QtQuick.Controls
import Velmor.Uix.Impl as T

// A settings panel's "note" item: its title as a line of small italic text.
Text {
    id: row
    required property T.SettingItem setting
    objectName: "setting_note"
    leftPadding: 12
    rightPadding: 12
    topPadding: 3
    bottomPadding: 15
    text: row.setting ? row.setting.title : ""
    textFormat: Text.PlainText
    wrapMode: Text.Wrap
    font.pixelSize: 12
    font.italic: true
    color: Qt.rgba(0.7, 0.7, 0.7, 1)
    horizontalAlignment: Text.AlignLeft
    verticalAlignment: Text.AlignVCenter
}
