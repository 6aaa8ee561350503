import QtQuick
import QtQuick.Layouts
import Velmor.Uix.Impl as T

// A square folder button with its caption and, beside it, the base name of the chosen file.
T.FileSelector {
    id: control

    implicitWidth: 360
    implicitHeight: 40

    RowLayout {
        anchors.fill: parent
        spacing: 10

        NewIconButton {
            objectName: "file_selector_button"
            Layout.preferredHeight: control.height
            icon: T.Fonts.md("folder-open")
            label_text: control.text
            radius: [0, 0, 0, 0]
            onOn_release: control.button_released()
        }
        Text {
            objectName: "file_selector_name"
            Layout.fillWidth: true
            Layout.fillHeight: true
            text: control.shown_name
            textFormat: Text.PlainText
            color: "#dedede"
            font.pixelSize: 15
            elide: Text.ElideMiddle
            verticalAlignment: Text.AlignVCenter
        }
    }
}
