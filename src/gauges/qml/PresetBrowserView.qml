import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmor.Gauges.Impl as T

// The three tabs of presets: the system catalogue's, the user's own and everybody's shared.
T.PresetBrowserView {
    id: browser

    objectName: "preset_browser"

    TabBar {
        id: tabs
        objectName: "preset_tabs"
        width: browser.width
        TabButton { text: "System" }
        TabButton { text: "Yours" }
        TabButton { text: "Shared" }
        onCurrentIndexChanged: browser.show_tab(currentIndex)
    }
    StackLayout {
        y: tabs.height + 5
        width: browser.width
        height: browser.height - y
        currentIndex: tabs.currentIndex
        SystemPresetsView { id: system_tab }
        SharedPresetsView { id: yours_tab }
        SharedPresetsView { id: shared_tab }
    }
    Component.onCompleted: browser.attach_tabs(system_tab, yours_tab, shared_tab)
}
