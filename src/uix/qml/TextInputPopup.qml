import QtQuick

// The content of text_input_popup: one text field in a 120 high block.
Item {
    implicitWidth: 300
    implicitHeight: 120

    ValueField {
        objectName: "text_input"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 10
        height: 45
        hint_text: ""
    }
}
