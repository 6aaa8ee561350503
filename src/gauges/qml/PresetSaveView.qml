import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmor.Gauges.Impl as T

// "Create New" (NEW, or a login button while signed out) and "Replace Existing" (the user's own
// presets of the mapping type).
T.PresetSaveView {
    id: view

    objectName: "preset_save_view"

    TabBar {
        id: tabs
        objectName: "save_tabs"
        x: 10
        width: view.width - 20
        TabButton { text: "Create New" }
        TabButton { text: "Replace Existing" }
        onCurrentIndexChanged: if (currentIndex === 1) existing.on_show()
    }
    StackLayout {
        x: 10
        y: tabs.height + 10
        width: view.width - 20
        height: view.height - y - 10
        currentIndex: tabs.currentIndex
        Item {
            objectName: "create_new_tab"
            Button {
                objectName: "new_button"
                anchors.centerIn: parent
                visible: view.signed_in
                text: "NEW"
                highlighted: true
                onClicked: view.create_new()
            }
            PresetIconButton {
                objectName: "login_button"
                anchors.centerIn: parent
                visible: !view.signed_in
                glyph: "login"
                text: "LOG IN"
                onClicked: view.request_login()
            }
        }
        SharedPresetsView {
            id: existing
            mapping_type: view.mapping_type
        }
    }
    Component.onCompleted: view.attach_existing(existing)
}
