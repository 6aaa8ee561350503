import QtQuick
import Velmor.Uix.Impl as T

// A label in one of the application's faces, chosen by weight ("exlight", "light", "regular",
// "bold"); shortened from the right. Outside text: plain text unless the owner asks for markup.
Text {
    id: label
    property string weight: "light"

    font.family: T.Fonts.family(weight)
    elide: Text.ElideRight
    textFormat: Text.PlainText
    color: "#dedede"
}
