pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import QtQuick.Layouts
import Velmor.Uix.Impl as T

// The time picker: a card over the dimmed window with the time chosen, wheels for the hour (1
// to 12), the minutes and AM/PM, CANCEL and OK.
T.BetterMDTimePicker {
    id: picker

    anchors.fill: parent

    function dial_changed() {
        picker.set_dial(hours.currentIndex + 1, minutes.currentIndex, half.currentIndex === 1)
    }

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.5)
    }

    Rectangle {
        id: card
        objectName: "time_picker_card"
        anchors.centerIn: parent
        width: Math.min(300, picker.width - 20)
        height: Math.min(360, picker.height - 20)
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
                Layout.preferredHeight: 80
                radius: 4
                color: "#455a64"
                Text {
                    objectName: "time_picker_header"
                    anchors.centerIn: parent
                    textFormat: Text.PlainText
                    text: picker.time_text
                    color: "white"
                    font.pixelSize: 40
                }
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.margins: 12
                Tumbler {
                    id: hours
                    objectName: "time_picker_hours"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    model: 12
                    currentIndex: picker.hour12 - 1
                    delegate: Text {
                        required property int index
                        textFormat: Text.PlainText
                        text: (index + 1).toString().padStart(2, "0")
                        color: "white"
                        font.pixelSize: 22
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    onMovingChanged: if (!moving) picker.dial_changed()
                }
                Tumbler {
                    id: minutes
                    objectName: "time_picker_minutes"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    model: 60
                    currentIndex: picker.minute
                    delegate: Text {
                        required property int index
                        textFormat: Text.PlainText
                        text: index.toString().padStart(2, "0")
                        color: "white"
                        font.pixelSize: 22
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    onMovingChanged: if (!moving) picker.dial_changed()
                }
                Tumbler {
                    id: half
                    objectName: "time_picker_half"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    model: ["AM", "PM"]
                    wrap: false
                    currentIndex: picker.pm ? 1 : 0
                    delegate: Text {
                        required property string modelData
                        textFormat: Text.PlainText
                        text: modelData
                        color: "white"
                        font.pixelSize: 20
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    onMovingChanged: if (!moving) picker.dial_changed()
                }
            }

            RowLayout {
                Layout.alignment: Qt.AlignRight
                Layout.margins: 8
                Button {
                    objectName: "time_picker_cancel"
                    flat: true
                    text: "CANCEL"
                    onClicked: picker.cancel()
                }
                Button {
                    objectName: "time_picker_ok"
                    flat: true
                    text: "OK"
                    onClicked: {
                        picker.dial_changed()
                        picker.save()
                    }
                }
            }
        }
    }
}
