pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Velmor.Uix.Impl as UI
import Velmor.Dashboard.Impl as T

// The gauge host: the gauge (a child the host places), the cog panel at the top, the gauge's
// own options bar at the top left, and, for a stored type that cannot be built, a marked cell
// naming that type.
T.ChannelAnalysisWidget {
    id: host

    TapHandler {
        gesturePolicy: TapHandler.DragThreshold
        grabPermissions: PointerHandler.ApprovesTakeOverByAnything
        onPressedChanged: if (pressed) host.touch_down()
    }
    HoverHandler {
        onHoveredChanged: if (hovered) host.touch_down()
    }

    Rectangle {
        objectName: "unknown_gauge"
        visible: host.unknown_gauge_type !== ""
        anchors.fill: parent
        anchors.margins: 4
        color: Qt.rgba(0.35, 0.08, 0.08, 0.5)
        border.color: Qt.rgba(1, 0.4, 0.4, 0.8)
        border.width: 1
        radius: 8
        Text {
            anchors.centerIn: parent
            width: parent.width - 16
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            color: Qt.rgba(1, 1, 1, 0.8)
            font.pixelSize: Math.max(10, Math.min(host.width, host.height) * 0.06)
            text: "Unknown gauge type\n" + host.unknown_gauge_type
        }
    }

    Row {
        id: optionsBar
        objectName: "options_bar"
        // Edit controls: a picture of the page (a preset's preview) leaves them out.
        property bool left_out_of_pictures: true
        x: 5
        // Below the cog where a narrow host would put the two side by side.
        y: x + width > panel.x - 5 ? panel.height + 5 : 5
        height: 35
        spacing: 5
        z: 2
        Repeater {
            model: host.option_buttons
            delegate: Text {
                id: optionButton
                required property var modelData
                required property int index
                width: 40
                height: 35
                font.family: UI.Fonts.icon_family
                font.pixelSize: 25
                color: "white"
                // A disabled button as the kit shows one: dimmed, taking no press.
                opacity: host.options_visible ? (optionButton.modelData.enabled ? 1 : 0.38) : 0
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                textFormat: Text.PlainText
                text: UI.Fonts.fa(optionButton.modelData.icon)
                TapHandler {
                    enabled: optionButton.modelData.enabled
                    onTapped: host.press_option_button(optionButton.index)
                }
            }
        }
    }

    Rectangle {
        id: panel
        objectName: "cog_panel"
        property bool left_out_of_pictures: true
        anchors.top: parent.top
        x: host.cog_place < 0 ? 0 : host.cog_place > 0 ? host.width - width : (host.width - width) / 2
        width: 50
        height: 50
        radius: 10
        z: 3
        color: host.panel_visible ? Qt.rgba(0.3, 0.3, 0.3, 0.6) : Qt.rgba(0, 0, 0, 0)
        Behavior on color { ColorAnimation { duration: 500 } }
        Text {
            anchors.centerIn: parent
            font.family: UI.Fonts.icon_family
            font.pixelSize: 25
            text: "\uf013"
            color: "white"
            opacity: host.panel_visible ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 1000 } }
        }
        TapHandler {
            onTapped: {
                const rows = host.menu_rows()
                if (rows.length > 0) {
                    menu.rows = rows
                    menu.open()
                }
            }
        }
        Popup {
            id: menu
            objectName: "cog_menu"
            property var rows: []
            y: panel.height
            x: (panel.width - width) / 2
            width: 180
            padding: 0
            margins: 10
            Column {
                Repeater {
                    model: menu.rows
                    delegate: AbstractButton {
                        id: item
                        required property var modelData
                        width: 180
                        height: 50
                        leftPadding: 20
                        rightPadding: 20
                        onClicked: {
                            menu.close()
                            host.choose_menu_row(item.modelData.text)
                        }
                        contentItem: Row {
                            spacing: 12
                            Text {
                                height: 50
                                verticalAlignment: Text.AlignVCenter
                                font.family: UI.Fonts.material_family
                                font.pixelSize: 22
                                color: "white"
                                textFormat: Text.PlainText
                                text: UI.Fonts.md(item.modelData.icon)
                            }
                            Text {
                                height: 50
                                verticalAlignment: Text.AlignVCenter
                                textFormat: Text.PlainText
                                color: "white"
                                font.pixelSize: 15
                                text: item.modelData.text
                            }
                        }
                    }
                }
            }
        }
    }
}
