import QtQuick
import Velmor.Uix.Impl as T

T.TextValueField {
    id: control

    implicitWidth: 200
    implicitHeight: 40

    FieldEditor {
        objectName: "field_editor"
        anchors.fill: parent
        control: control
    }
}
