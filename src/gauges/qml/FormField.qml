import QtQuick
import QtQuick.Controls

// A one-line field of an editor form: shows the form's value as text and hands the typed text
// back once when editing ends (Enter, Tab or leaving the field); then shows the form's value
// again, which is the typed one when the form took it and the kept one when it did not.
TextField {
    id: field

    property string shown
    signal committed(string text)

    text: field.shown
    selectByMouse: true
    font.pixelSize: 16
    implicitHeight: 40
    onEditingFinished: {
        if (field.text !== field.shown) field.committed(field.text)
        field.text = Qt.binding(() => field.shown)
    }
}
