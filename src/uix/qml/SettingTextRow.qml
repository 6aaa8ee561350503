import QtQuick
import QtQuick.Controls
import Velmor.Uix.Impl as T

// A settings panel's "numeric" or "string" item: a text field; a text the item does not take
// is put back.
SettingRow {
    id: row
    required property T.SettingItem setting
    objectName: "setting_text"
    title: row.setting ? row.setting.title : ""
    desc: row.setting ? row.setting.desc : ""

    TextField {
        id: field
        objectName: "setting_field"
        anchors.verticalCenter: parent.verticalCenter
        anchors.right: parent.right
        width: Math.min(220, row.width * 0.45)
        font.pixelSize: 15
        text: row.setting ? row.setting.value : ""
        inputMethodHints: row.setting && row.setting.kind === "numeric" ? Qt.ImhFormattedNumbersOnly : Qt.ImhNone
        onEditingFinished: {
            if (!row.setting.take_text(field.text)) field.text = row.setting.value
        }
    }
}
