import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmor.Uix as U
import Velmor.Uix.Impl as UI
import Velmor.Gauges.Impl as T

// The thresholds editor: the warning and alert levels and whether low values are the bad ones.
T.MidHighEditor {
    id: editor

    implicitWidth: 360
    implicitHeight: grid.implicitHeight

    GridLayout {
        id: grid
        anchors.fill: parent
        columns: 2
        columnSpacing: 10
        rowSpacing: 5

        Text { text: "Warning"; Layout.fillWidth: true; horizontalAlignment: Text.AlignRight; padding: 5; color: UI.Colors.foreground; font.pixelSize: 16 }
        U.SpinValueField {
            objectName: "warn_field"
            min_value: 0
            max_value: 1000
            value: editor.warn
            onValueChanged: editor.warn = value
        }
        Text { text: "Alert"; Layout.fillWidth: true; horizontalAlignment: Text.AlignRight; padding: 5; color: UI.Colors.foreground; font.pixelSize: 16 }
        U.SpinValueField {
            objectName: "alert_field"
            min_value: 0
            max_value: 1000
            value: editor.alert
            onValueChanged: editor.alert = value
        }
        Text { text: "Inverted Scaling"; Layout.fillWidth: true; horizontalAlignment: Text.AlignRight; padding: 5; color: UI.Colors.foreground; font.pixelSize: 16 }
        CheckBox {
            objectName: "inverted_box"
            checked: editor.inverted
            onToggled: editor.inverted = checked
        }
    }
}
