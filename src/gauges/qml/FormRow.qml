import QtQuick
import Velmor.Uix.Impl as UI

// One labelled row of an editor form: the label at the left and the controls beside it, or the
// label centred above them when the form is narrow.
Item {
    id: row

    property string label
    property bool vertical: false
    property real label_width: 140
    default property alias controls: box.data

    implicitHeight: row.vertical ? caption.implicitHeight + box.implicitHeight + 6 : Math.max(44, box.implicitHeight)

    Text {
        id: caption
        text: row.label
        textFormat: Text.PlainText
        color: "white"
        font.family: UI.Fonts.regular_family
        font.pixelSize: 16
        width: row.vertical ? row.width : row.label_width
        height: row.vertical ? implicitHeight : row.height
        horizontalAlignment: row.vertical ? Text.AlignHCenter : Text.AlignLeft
        verticalAlignment: Text.AlignVCenter
    }
    Row {
        id: box
        spacing: 6
        x: row.vertical ? Math.max(0, (row.width - implicitWidth) / 2) : row.label_width
        y: row.vertical ? caption.height + 6 : (row.height - implicitHeight) / 2
    }
}
