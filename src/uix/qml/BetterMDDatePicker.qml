pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import QtQuick.Layouts
import Velmor.Uix.Impl as T

// The date picker: a card over the dimmed window with the selected day, the month shown with its
// days (the selected one marked), arrows to the months before and after, CANCEL and OK.
T.BetterMDDatePicker {
    id: picker

    anchors.fill: parent

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.5)
    }

    Rectangle {
        id: card
        objectName: "date_picker_card"
        anchors.centerIn: parent
        width: Math.min(328, picker.width - 20)
        height: Math.min(470, picker.height - 20)
        radius: 4
        color: "#303030"
        layer.enabled: true
        layer.effect: ElevationEffect {
            elevation: 16
        }

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 96
                radius: 4
                color: "#455a64"
                Column {
                    anchors.fill: parent
                    anchors.margins: 16
                    spacing: 4
                    Text {
                        objectName: "date_picker_year"
                        textFormat: Text.PlainText
                        text: picker.selected_year
                        color: Qt.rgba(1, 1, 1, 0.7)
                        font.pixelSize: 16
                    }
                    Text {
                        objectName: "date_picker_header"
                        textFormat: Text.PlainText
                        text: picker.header_text
                        color: "white"
                        font.pixelSize: 32
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 8
                Layout.rightMargin: 8
                ToolButton {
                    objectName: "date_picker_previous"
                    text: T.Fonts.md("chevron-left")
                    font.family: T.Fonts.material_family
                    font.pixelSize: 24
                    onClicked: picker.show_previous_month()
                }
                Label {
                    objectName: "date_picker_month"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    textFormat: Text.PlainText
                    text: picker.month_title
                    font.pixelSize: 16
                }
                ToolButton {
                    objectName: "date_picker_next"
                    text: T.Fonts.md("chevron-right")
                    font.family: T.Fonts.material_family
                    font.pixelSize: 24
                    onClicked: picker.show_next_month()
                }
            }

            Row {
                id: weekdays
                Layout.fillWidth: true
                Layout.leftMargin: 12
                Layout.rightMargin: 12
                Repeater {
                    model: ["S", "M", "T", "W", "T", "F", "S"]
                    Text {
                        required property string modelData
                        width: weekdays.width / 7
                        textFormat: Text.PlainText
                        text: modelData
                        horizontalAlignment: Text.AlignHCenter
                        color: Qt.rgba(1, 1, 1, 0.6)
                        font.pixelSize: 12
                    }
                }
            }

            Grid {
                id: grid
                objectName: "date_picker_grid"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.leftMargin: 12
                Layout.rightMargin: 12
                columns: 7
                Repeater {
                    model: 42
                    Item {
                        id: cell
                        required property int index
                        readonly property int day: cell.index - picker.first_weekday + 1
                        readonly property bool in_month: cell.day >= 1 && cell.day <= picker.days_in_month
                        readonly property bool selected: cell.in_month && picker.shown_year === picker.selected_year
                                                         && picker.shown_month === picker.selected_month
                                                         && cell.day === picker.selected_day
                        objectName: cell.in_month ? "day_" + cell.day : ""
                        width: grid.width / 7
                        height: grid.height / 6

                        Rectangle {
                            anchors.centerIn: parent
                            visible: cell.selected
                            width: Math.min(cell.width, cell.height) - 2
                            height: width
                            radius: width / 2
                            color: "#607d8b"
                        }
                        Text {
                            anchors.centerIn: parent
                            visible: cell.in_month
                            textFormat: Text.PlainText
                            text: cell.day
                            color: "white"
                            font.pixelSize: 14
                        }
                        MouseArea {
                            anchors.fill: parent
                            enabled: cell.in_month
                            onClicked: picker.select_day(picker.shown_year, picker.shown_month, cell.day)
                        }
                    }
                }
            }

            RowLayout {
                Layout.alignment: Qt.AlignRight
                Layout.margins: 8
                Button {
                    objectName: "date_picker_cancel"
                    flat: true
                    text: "CANCEL"
                    onClicked: picker.cancel()
                }
                Button {
                    objectName: "date_picker_ok"
                    flat: true
                    text: "OK"
                    onClicked: picker.save()
                }
            }
        }
    }
}
