import QtQuick
import QtQuick.Controls.Material
import Velmor.Uix as U
import Velmor.Screens.Impl as T

// The root frame's look: the tab panel inside the platform's safe area. The fixed tabs and the
// tabs added on demand are put in by the C++ type.
T.AppMainFrame {
    id: frame

    tab_panel: tabs

    U.FixedMDTabs {
        id: tabs
        objectName: "tab_panel"
        anchors.fill: parent
        anchors.leftMargin: frame.app_padding[0]
        anchors.topMargin: frame.app_padding[1]
        anchors.rightMargin: frame.app_padding[2]
        anchors.bottomMargin: frame.app_padding[3]
        lock_swiping: true
        indicator_color: Material.color(Material.Red)
        background_color: "#212121"
        allow_stretch: false
        fixed_tab_label_width: frame.width / frame._screens_count
    }
}
