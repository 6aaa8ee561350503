import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// A section header of the channel review list ("SYSTEM CHANNELS", "ADDITIONAL CHANNELS"); the
// additional section's header keeps or leaves out all its channels at once, and shows a minus
// while only some are kept.
Item {
    id: header

    property bool include_selected: false
    property bool include_indeterminate: false
    property bool include_disabled: true
    property string bulk_toggle_section: ""
    property string section_title: ""
    // The checkbox was clicked: true keeps every channel of the section.
    signal section_toggled(bool selected)

    height: 48

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(1, 1, 1, 0.08)
    }
    Label {
        objectName: "section_title"
        anchors.fill: parent
        // Centred on the row, or in the room left of the checkbox where the two would meet
        // (a narrow dialog).
        anchors.rightMargin: box.visible && (header.width + implicitWidth) / 2 > box.x - 8 ? header.width - box.x + 8 : 0
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: 14
        font.bold: true
        elide: Text.ElideRight
        textFormat: Text.PlainText
        text: header.section_title
    }
    CheckBox {
        id: box
        objectName: "section_keep"
        x: header.width * 0.849 - width
        anchors.verticalCenter: parent.verticalCenter
        visible: header.bulk_toggle_section === "additional"
        enabled: visible && !header.include_disabled
        // Shown unchecked while only some are kept; a click then keeps them all.
        checked: header.include_selected && !header.include_indeterminate
        onClicked: header.section_toggled(!header.include_selected || header.include_indeterminate)
    }
    Label {
        anchors.centerIn: box
        visible: box.visible && header.include_indeterminate
        text: "\u2212"
        font.pixelSize: 18
        font.bold: true
        color: Qt.rgba(1, 1, 1, 0.9)
    }
}
