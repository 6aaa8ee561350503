import QtQuick
import Velmor.Uix
import Velmor.Dashboard.Impl as T

// The unlocked page's part of the dashboard menu: a rule, then Add gauge, Settings and Remove.
Column {
    id: subpanel

    property T.DashboardButtonsPanel panel: null

    objectName: "dashboard_menu_subpanel"
    width: parent ? parent.width : 300
    bottomPadding: 20

    HLineSeparator {
        width: subpanel.width
    }
    Item {
        width: subpanel.width
        height: 60

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 40

            VerticalIconButton {
                objectName: "dashboard_menu_add_gauge"
                icon: "shape-circle-plus"
                label_text: "Add gauge"
                width: 60
                onOn_release: if (subpanel.panel) subpanel.panel.add_gauge()
            }
            VerticalIconButton {
                objectName: "dashboard_menu_settings"
                icon: "lead-pencil"
                label_text: "Settings"
                width: 60
                onOn_release: if (subpanel.panel) subpanel.panel.edit_dashboard()
            }
            VerticalIconButton {
                objectName: "dashboard_menu_remove"
                icon: "card-remove-outline"
                label_text: "Remove"
                width: 60
                onOn_release: if (subpanel.panel) subpanel.panel.remove_dashboard()
            }
        }
    }
}
