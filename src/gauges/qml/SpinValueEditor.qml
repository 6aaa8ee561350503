import QtQuick
import Velmor.Uix as U
import Velmor.Uix.Impl as UI
import Velmor.Gauges.Impl as T

// One whole number between the item's bounds.
T.SpinValueEditor {
    id: editor

    implicitWidth: 320
    implicitHeight: column.implicitHeight

    Column {
        id: column
        width: parent.width
        Item { width: 1; height: 30 }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 10
            Text { text: "Value"; anchors.verticalCenter: parent.verticalCenter; color: UI.Colors.foreground; font.pixelSize: 16 }
            U.SpinValueField {
                objectName: "spin_field"
                min_value: editor.min_value
                max_value: editor.max_value
                step_value: 1
                value: editor.value
                onValueChanged: editor.value = value
            }
        }
        Item { width: 1; height: 30 }
    }
}
