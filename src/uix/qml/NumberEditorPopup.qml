import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmor.Uix.Impl as T

// The number editor: the message (or the valid range) over the number field.
T.NumberEditorPopup {
    id: control

    field: numberField

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 10
        spacing: 8

        Label {
            objectName: "number_editor_label"
            Layout.fillWidth: true
            Layout.fillHeight: true
            text: control.label_text
            textFormat: control.label_rich ? Text.RichText : Text.PlainText
            color: "#dedede"
            font.pixelSize: 16
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.Wrap
        }
        BoundedNumericTextField {
            id: numberField
            objectName: "number_field"
            Layout.fillWidth: true
            Layout.preferredHeight: 40
            focus: true
        }
    }
}
