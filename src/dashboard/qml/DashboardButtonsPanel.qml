import QtQuick
import Velmor.Uix
import Velmor.Dashboard.Impl as T

// The dashboard menu's row: Add, Save, Manage and the page's lock; below them, while unlocked,
// Add gauge, Settings and Remove.
T.DashboardButtonsPanel {
    id: buttonsPanel

    // Wide enough for the captions under the icons.
    readonly property real button_width: 44

    implicitWidth: 300
    implicitHeight: column.implicitHeight

    // The menu sizes the row by its record; the row follows what the panel shows.
    Binding {
        target: buttonsPanel.parent
        property: "height"
        value: buttonsPanel.implicitHeight
        when: buttonsPanel.parent !== null
    }

    Column {
        id: column
        width: buttonsPanel.width
        // The menu's heights (85 locked, 170 unlocked) hold the rows with their captions:
        // 10 above the icons, 5 below the captions.
        Item {
            width: parent.width
            implicitHeight: 10 + topRow.height + 5

            Row {
                id: topRow
                objectName: "dashboard_menu_top_row"
                y: 10
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 30
                height: 60

                VerticalIconButton {
                    objectName: "dashboard_menu_add"
                    icon: "card-plus-outline"
                    label_text: "Add"
                    width: buttonsPanel.button_width
                    onOn_release: buttonsPanel.add_dashboard()
                }
                VerticalIconButton {
                    objectName: "dashboard_menu_save"
                    icon: "monitor-share"
                    label_text: "Save"
                    width: buttonsPanel.button_width
                    onOn_release: buttonsPanel.save_dashboard()
                }
                VerticalIconButton {
                    objectName: "dashboard_menu_manage"
                    icon: "playlist-edit"
                    label_text: "Manage"
                    width: buttonsPanel.button_width
                    onOn_release: buttonsPanel.manage_presets()
                }
                VerticalIconButton {
                    objectName: "dashboard_menu_lock"
                    icon: buttonsPanel.dashboard_locked ? "lock" : "lock-open-variant"
                    label_text: buttonsPanel.dashboard_locked ? "Locked" : "Unlocked"
                    width: buttonsPanel.button_width + 8
                    onOn_release: buttonsPanel.toggle_locked()
                }
            }
        }

        Loader {
            objectName: "dashboard_menu_subpanel_place"
            width: parent.width
            active: !buttonsPanel.dashboard_locked
            visible: active
            sourceComponent: EditRemoveDashboardSubpanel {}
            // The menu builds this row outside the panel's own context: the sub-panel is
            // handed its panel once made.
            onLoaded: (item as EditRemoveDashboardSubpanel).panel = buttonsPanel
        }
    }
}
