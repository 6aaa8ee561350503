import QtQuick
import QtQuick.Controls
import Velmor.Uix.Impl as T

// A settings panel's custom item: its label (15 sp) at the right; a tap opens its editor.
SettingRow {
    id: row
    required property T.SettingItem setting
    objectName: "setting_custom"
    title: row.setting ? row.setting.title : ""
    desc: row.setting ? row.setting.desc : ""
    tappable: true
    onTapped: row.setting.release()

    Text {
        objectName: "setting_label"
        anchors.verticalCenter: parent.verticalCenter
        anchors.right: parent.right
        anchors.rightMargin: 10
        width: parent.width
        horizontalAlignment: Text.AlignRight
        elide: Text.ElideRight
        text: row.setting ? row.setting.label : ""
        textFormat: Text.PlainText
        color: T.Colors.foreground
        font.pixelSize: 15
    }
}
