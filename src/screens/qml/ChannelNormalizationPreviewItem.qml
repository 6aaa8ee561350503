import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// A channel row of the channel review list: the name and unit of the log, the normalised ones,
// and whether the channel is kept.
Item {
    id: row

    property int index: 0
    property int display_index: 0
    property string original_text: ""
    property string normalized_text: ""
    property bool is_section_header: false
    property string section_title: ""
    property bool include_selected: false
    property bool include_indeterminate: false
    property bool include_disabled: true
    property string bulk_toggle_section: ""
    // The checkbox was set by the user.
    signal toggled(int display_index, bool selected)
    // Every channel of the row's section to be kept (true) or left out.
    signal section_toggled(bool selected)

    // For a header row: keeps every channel of its section unless all are kept already (an
    // indeterminate section is kept whole); nothing on a channel row.
    function _toggle_section_selection() {
        if (!row.is_section_header)
            return
        row.section_toggled(!row.include_selected || row.include_indeterminate)
    }

    height: 48

    Rectangle {
        anchors.fill: parent
        color: row.include_selected ? Qt.rgba(1, 1, 1, row.display_index % 2 === 0 ? 0.04 : 0.02) : "#2e1c1c"
    }
    Label {
        x: 10
        width: (row.width - 20) * 0.4
        height: row.height
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: 13
        // A gap before the next column, also when the name fills its own.
        rightPadding: 6
        elide: Text.ElideRight
        textFormat: Text.PlainText
        opacity: row.include_selected ? 1 : 0.5
        text: row.original_text
    }
    Label {
        x: 10 + (row.width - 20) * 0.4
        width: (row.width - 20) * 0.4
        height: row.height
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: 13
        // A gap before the next column, also when the name fills its own.
        rightPadding: 6
        elide: Text.ElideRight
        textFormat: Text.PlainText
        opacity: row.include_selected ? 1 : 0.5
        text: row.normalized_text
    }
    CheckBox {
        objectName: "keep"
        x: 10 + (row.width - 20) * 0.8
        anchors.verticalCenter: parent.verticalCenter
        enabled: !row.include_disabled
        checked: row.include_selected
        onClicked: row.toggled(row.display_index, checked)
    }
}
