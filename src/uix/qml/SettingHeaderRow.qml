import QtQuick
import QtQuick.Controls
import Velmor.Uix.Impl as T

// A settings panel's "title" item: a section header.
SettingTitleRow {
    id: row
    required property T.SettingItem setting
    text: row.setting ? row.setting.title : ""
}
