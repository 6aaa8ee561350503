import QtQuick

// A label button of the charts: white text with a black outline, so it reads over any trace.
Text {
    id: label

    signal pressed()

    color: "white"
    style: Text.Outline
    styleColor: "black"
    textFormat: Text.PlainText
    verticalAlignment: Text.AlignVCenter
    font.pixelSize: 15
    TapHandler { onTapped: label.pressed() }
}
