import QtQuick

// A title centred across the full width with a rule on each side of it, 10 away from the text.
Text {
    id: label

    property real separator_width: 10
    property color separator_color: Qt.rgba(1, 1, 1, 0.2)
    readonly property real text_width: label.contentWidth

    width: parent ? parent.width : 200
    height: implicitHeight
    font.pixelSize: 16
    color: "white"
    textFormat: Text.PlainText
    horizontalAlignment: Text.AlignHCenter

    Rectangle {
        objectName: "left_rule"
        x: 0
        width: Math.max(0, (label.width - label.text_width) / 2 - 10)
        height: label.separator_width
        y: label.height / 2 - height / 2 + (label.topPadding - label.bottomPadding) / 2
        color: label.separator_color
    }
    Rectangle {
        objectName: "right_rule"
        x: (label.width + label.text_width) / 2 + 10
        width: Math.max(0, (label.width - label.text_width - 20) / 2)
        height: label.separator_width
        y: label.height / 2 - height / 2 + (label.topPadding - label.bottomPadding) / 2
        color: label.separator_color
    }
}
