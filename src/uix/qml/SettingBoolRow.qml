import QtQuick
import QtQuick.Controls
import Velmor.Uix.Impl as T

// A settings panel's "bool" item: a switch writing "1" or "0".
SettingRow {
    id: row
    required property T.SettingItem setting
    objectName: "setting_bool"
    title: row.setting ? row.setting.title : ""
    desc: row.setting ? row.setting.desc : ""

    BetterSwitch {
        objectName: "setting_switch"
        anchors.verticalCenter: parent.verticalCenter
        anchors.right: parent.right
        checked: row.setting ? row.setting.value === "1" : false
        onToggled: row.setting.take_text(checked ? "1" : "0")
    }
}
