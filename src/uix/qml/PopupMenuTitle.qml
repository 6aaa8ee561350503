import QtQuick

// A heading row of the sliding menu, 40 high: its text centred over a thin rule.
Item {
    id: title

    property alias text: label.text

    implicitWidth: 400
    implicitHeight: 40
    height: 40

    FieldLabel {
        id: label
        objectName: "popup_title_text"
        width: title.width
        height: title.height - rule.height
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        maximumLineCount: 1
    }
    HLineSeparator {
        id: rule
        anchors.bottom: parent.bottom
        width: title.width
    }
}
