import QtQuick
import QtQuick.Controls

// The message of the ok, confirm and choice dialogs: outside text as plain text, our own markup
// as the rich text the markup converter made.
Label {
    property bool rich: false

    textFormat: rich ? Text.RichText : Text.PlainText
    color: "#dedede"
    font.pixelSize: 16
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    leftPadding: 10
    rightPadding: 10
    wrapMode: Text.Wrap
    elide: Text.ElideRight
}
