import QtQuick
import QtQuick.Controls
import Velmor.Uix.Impl as T

// A settings panel's "options" item: one of its options.
SettingRow {
    id: row
    required property T.SettingItem setting
    objectName: "setting_options"
    title: row.setting ? row.setting.title : ""
    desc: row.setting ? row.setting.desc : ""

    ComboBox {
        objectName: "setting_choice"
        anchors.verticalCenter: parent.verticalCenter
        anchors.right: parent.right
        width: Math.min(220, row.width * 0.45)
        model: row.setting ? row.setting.options : []
        currentIndex: row.setting ? row.setting.option_index : -1
        onActivated: (index) => row.setting.take_text(row.setting.options[index])
    }
}
