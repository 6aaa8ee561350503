import QtQuick
import Velmor.Uix.Impl as UI

// Why a form did not take the last input; nothing while the input was taken.
Text {
    objectName: "form_message"
    visible: text.length > 0
    textFormat: Text.PlainText
    wrapMode: Text.Wrap
    color: UI.Colors.error
    font.family: UI.Fonts.regular_family
    font.pixelSize: 14
}
