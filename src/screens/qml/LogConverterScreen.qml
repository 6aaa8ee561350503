pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velmor.Uix as U
import Velmor.Uix.Impl as UI
import Velmor.Screens.Impl as T

// Step 1 of the log upload wizard: the data source, the log file, its import.
T.LogConverterScreen {
    id: screen

    Column {
        id: form
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        topPadding: 20
        spacing: 10

        Row {
            width: form.width
            height: 40
            spacing: 10

            Label {
                id: sourceLabel
                height: parent.height
                text: "Data Source:"
                font.pixelSize: 14
                verticalAlignment: Text.AlignVCenter
            }
            Button {
                id: providerField
                objectName: "provider_field"
                width: parent.width - sourceLabel.width - parent.spacing
                height: 40
                topInset: 0
                bottomInset: 0
                flat: true
                font.pixelSize: 14
                font.capitalization: Font.MixedCase
                text: screen.provider_text
                contentItem: Label {
                    textFormat: Text.PlainText
                    text: providerField.text
                    font: providerField.font
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                }
                background: Rectangle {
                    color: "transparent"
                    Rectangle {
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: 1
                        color: Material.accentColor
                    }
                }
                onClicked: providerMenu.open()

                Menu {
                    id: providerMenu
                    objectName: "provider_menu"
                    y: providerField.height
                    x: (providerField.width - width) / 2
                    width: 168
                    Repeater {
                        model: screen.provider_menu_texts
                        MenuItem {
                            id: providerItem
                            required property string modelData
                            text: providerItem.modelData
                            font.pixelSize: 14
                            contentItem: Text {
                                text: providerItem.text
                                font: providerItem.font
                                textFormat: Text.PlainText
                                verticalAlignment: Text.AlignVCenter
                                elide: Text.ElideRight
                                color: providerItem.enabled ? providerItem.Material.foreground : providerItem.Material.hintTextColor
                            }
                            onTriggered: screen.select_provider(providerItem.modelData)
                        }
                    }
                }
            }
        }

        Row {
            width: form.width
            height: 40
            spacing: 10
            enabled: screen.provider_text !== "None selected"
            opacity: enabled ? 1 : 0.5

            U.NewIconButton {
                id: selectButton
                objectName: "select_button"
                width: 120
                height: 40
                icon: UI.Fonts.md("folder-open-outline")
                label_text: "Select"
                enabled: screen.select_enabled
                onOn_release: screen.open_file_chooser()
            }
            Label {
                objectName: "file_label"
                width: parent.width - selectButton.width - parent.spacing
                height: parent.height
                font.pixelSize: 14
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideMiddle
                textFormat: screen.file_error ? Text.StyledText : Text.PlainText
                text: screen.file_error
                      ? screen.file_text.replace(/&/g, "&amp;").replace(/</g, "&lt;") + " <font face=\"" + UI.Fonts.material_family
                        + "\" color=\"#ff4444\">" + UI.Fonts.md("alert-circle") + "</font>"
                      : screen.file_text
            }
        }

        Item { width: 1; height: 0 }
        Label {
            width: form.width
            text: "Select the log file matching the chosen race data provider"
            font.pixelSize: 14
            color: Qt.rgba(1, 1, 1, 0.8)
            lineHeight: 1.2
            wrapMode: Text.WordWrap
            bottomPadding: 40
        }

        Item {
            objectName: "conversion_status"
            width: form.width
            height: 50
            visible: screen.manager.converting_progress > -1

            ProgressBar {
                objectName: "conversion_progress"
                anchors.horizontalCenter: parent.horizontalCenter
                width: parent.width * 0.8
                height: 20
                from: 0
                to: 100
                value: Math.max(0, screen.manager.converting_progress)
            }
            Label {
                objectName: "conversion_text"
                anchors.horizontalCenter: parent.horizontalCenter
                y: 24
                font.pixelSize: 14
                textFormat: Text.PlainText
                text: screen.manager.converting_progress < 100 ? "Importing file..." : "Imported"
            }
        }

        U.NewIconButton {
            objectName: "next_button"
            width: form.width
            height: 45
            icon: UI.Fonts.md("arrow-right")
            label_text: "Next"
            enabled: screen.next_enabled
            onOn_release: screen.next_pressed()
        }
    }
}
