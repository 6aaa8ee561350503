import QtQuick
import QtQuick.Controls
import Velmor.Uix
import Velmor.Dashboard.Impl as T

// The page settings: the name (at most 25 characters) and the aspect ratio from a dropdown.
T.DashboardPageSettings {
    id: settings

    implicitWidth: 400
    implicitHeight: 200

    Column {
        x: 10
        y: 10
        width: settings.width - 20
        spacing: 30

        TextField {
            id: nameField
            objectName: "dashboard_name_field"
            width: parent.width
            placeholderText: "Dashboard Name"
            maximumLength: settings.max_name_length
            text: settings.dashboard_page_name
            onTextEdited: settings.dashboard_page_name = text
        }
        Row {
            width: parent.width
            height: 40

            Text {
                width: parent.width / 4
                height: parent.height
                text: "Aspect ratio:"
                textFormat: Text.PlainText
                verticalAlignment: Text.AlignVCenter
                color: "white"
                font.pixelSize: 15
            }
            Rectangle {
                id: ratioItem
                objectName: "aspect_ratio_item"
                width: parent.width * 3 / 4
                height: parent.height
                color: "transparent"
                border.width: 1
                border.color: Qt.rgba(1, 1, 1, 0.3)
                radius: 4

                Text {
                    objectName: "aspect_ratio_text"
                    anchors.fill: parent
                    anchors.leftMargin: 10
                    text: settings.aspect_ratio_text
                    textFormat: Text.PlainText
                    verticalAlignment: Text.AlignVCenter
                    color: "white"
                    font.pixelSize: 15
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: {
                        if (ratioMenu.items.length === 0) {
                            let rows = [];
                            for (const option of settings.aspect_ratio_options) {
                                const value = option.value;
                                rows.push({ "viewclass": "OneLineListItem", "text": option.text, "height": 45,
                                            "on_release": function() { settings.pick_aspect_ratio(value); ratioMenu.dismiss(); } });
                            }
                            ratioMenu.items = rows;
                        }
                        ratioMenu.open();
                    }
                }
            }
        }
    }
    FixedMDDropdownMenu {
        id: ratioMenu
        objectName: "aspect_ratio_menu"
        caller: ratioItem
        position: "center"
        width_mult: 2.5
        background_color: "#455a64"
    }
}
