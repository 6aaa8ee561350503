pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import Velmor.Uix.Impl as T

// The look of the dropdown menu: a card at menu_rect holding the rows, each built from its
// record's "viewclass" (a look of this module) with the record's other keys as properties.
T.FixedMDDropdownMenu {
    id: menu

    // The widest row's own width: the card never cuts a row's text short while the window has
    // room, and stays inside the window.
    property real rows_width: 0
    onItemsChanged: rows_width = 0

    Rectangle {
        id: card
        objectName: "dropdown_card"
        readonly property real room: menu.parent ? menu.parent.width - 20 : menu.menu_rect.width
        width: Math.max(menu.menu_rect.width, Math.min(menu.rows_width, room))
        x: width > menu.menu_rect.width && menu.parent ? Math.max(10, Math.min(menu.menu_rect.x, menu.parent.width - 10 - width))
                                                        : menu.menu_rect.x
        y: menu.menu_rect.y
        height: menu.menu_rect.height
        radius: 4
        opacity: Math.max(0, Math.min(1, menu._progress))
        color: menu.background_color.valid ? menu.background_color : "#303030"
        layer.enabled: true
        layer.effect: ElevationEffect {
            elevation: 8
        }

        ListView {
            id: rows
            objectName: "dropdown_rows"
            anchors.fill: parent
            anchors.topMargin: 5
            anchors.bottomMargin: 5
            clip: true
            model: menu.items
            boundsBehavior: Flickable.StopAtBounds
            interactive: menu.scrollbar
            ScrollBar.vertical: ScrollBar {
                objectName: "dropdown_scrollbar"
                visible: menu.scrollbar
                policy: menu.scrollbar ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                width: 10
            }

            delegate: Loader {
                id: row
                required property var modelData
                required property int index
                width: ListView.view.width - (menu.scrollbar ? 10 : 0)
                height: row.modelData.height !== undefined ? row.modelData.height : 48

                Component.onCompleted: {
                    // The values come from the menu itself, so that what JavaScript cannot hold
                    // (a texture) reaches the row unchanged.
                    const props = {}
                    const keys = menu.row_keys(row.index)
                    for (let i = 0; i < keys.length; ++i) {
                        const key = keys[i]
                        if (key === "viewclass" || key === "on_release" || key === "height") continue
                        const value = menu.row_value(row.index, key)
                        if (key === "disabled") {
                            props.enabled = !value
                            continue
                        }
                        // A padding given per side (left, top, right, bottom) pads the row's sides.
                        props[key] = key === "padding" && Array.isArray(value) ? value[0] : value
                    }
                    row.setSource(Qt.resolvedUrl(row.modelData.viewclass + ".qml"), props)
                }
                onLoaded: {
                    row.item.objectName = "dropdown_row_" + row.index
                    const button = row.item as T.BetterButtonBehavior
                    if (button) button.on_release.connect(function() { menu.release_row(row.index) })
                    menu.rows_width = Math.max(menu.rows_width, row.item.implicitWidth + (menu.scrollbar ? 10 : 0))
                }
            }
        }
    }
}
