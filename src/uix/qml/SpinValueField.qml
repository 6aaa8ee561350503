import QtQuick
import QtQuick.Layouts
import Velmor.Uix.Impl as T

// A number between a minus and a plus button; a tap on the number opens the number editor.
T.SpinValueField {
    id: control

    implicitWidth: 200
    implicitHeight: 48

    RowLayout {
        anchors.fill: parent
        spacing: 0

        TouchRippleIconButton {
            objectName: "spin_minus"
            icon: "minus-circle"
            enabled: control.minus_enabled
            onOn_release: control.step_down()
        }
        ClickFieldLabel {
            objectName: "spin_value"
            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
            Layout.alignment: Qt.AlignVCenter
            text: control.display_text
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            onOn_release: control.open_editor()
        }
        TouchRippleIconButton {
            objectName: "spin_plus"
            icon: "plus-circle"
            enabled: control.plus_enabled
            onOn_release: control.step_up()
        }
    }
}
