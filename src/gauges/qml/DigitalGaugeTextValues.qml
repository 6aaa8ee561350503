pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Velmor.Uix.Impl as UI
import Velmor.Gauges.Impl as T

// The "Text Values" tab: one row per rule (value -> text) and a bottom bar that adds one.
T.DigitalGaugeTextValues {
    id: tab

    ListView {
        id: list
        objectName: "text_value_list"
        x: 15
        y: 20
        width: tab.width - 30
        height: bar.y - 40
        clip: true
        spacing: 10
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { width: 15; policy: ScrollBar.AsNeeded }
        model: tab.rules
        delegate: TextValueRow {
            width: ListView.view.width - 15
            owner: tab
        }
    }
    FormMessage {
        x: 15
        y: bar.y - height - 4
        width: tab.width - 30
        text: tab.message
    }
    Rectangle {
        id: bar
        objectName: "add_bar"
        y: tab.height - height
        width: tab.width
        height: 50
        color: UI.Colors.dark_background
        Rectangle { width: parent.width; height: 1; color: Qt.rgba(0.5, 0.5, 0.5, 1) }
        Row {
            x: 10
            height: parent.height
            spacing: 10
            Text {
                width: 25
                height: bar.height
                text: "="
                color: "white"
                font.pixelSize: 30
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            TextField {
                id: new_key
                objectName: "new_key"
                width: 70
                anchors.verticalCenter: parent.verticalCenter
                placeholderText: "Value"
                font.pixelSize: 16
                maximumLength: tab.key_length
                validator: RegularExpressionValidator { regularExpression: /-?\d*\.?\d*/ }
                inputMethodHints: Qt.ImhFormattedNumbersOnly
            }
            Text {
                width: 25
                height: bar.height
                text: UI.Fonts.md("arrow-right-thin")
                font.family: UI.Fonts.material_family
                font.pixelSize: 25
                color: "white"
                verticalAlignment: Text.AlignVCenter
            }
            TextField {
                id: new_value
                objectName: "new_value"
                width: Math.max(80, bar.width - 250)
                anchors.verticalCenter: parent.verticalCenter
                placeholderText: "Text"
                font.pixelSize: 16
                maximumLength: tab.value_length
            }
            ToolButton {
                objectName: "add_button"
                width: 40
                height: bar.height
                text: UI.Fonts.md("plus-circle")
                font.family: UI.Fonts.material_family
                font.pixelSize: 28
                onClicked: if (tab.add_rule(new_key.text, new_value.text)) { new_key.clear(); new_value.clear() }
            }
        }
    }
}
