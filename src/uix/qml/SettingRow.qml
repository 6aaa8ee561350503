import QtQuick
import Velmor.Uix.Impl as T

// One row of a settings panel: the item's title and description on the left, its control on
// the right (the row's children), a thin line below.
Item {
    id: row

    property string title
    property string desc
    // The control's share of the row's width.
    property real control_share: 0.45
    default property alias control_data: control_area.data
    // A tap anywhere on the row raises tapped (rows whose item opens an editor).
    property bool tappable: false
    signal tapped()

    implicitHeight: Math.max(56, texts.implicitHeight + 16)
    height: implicitHeight

    Column {
        id: texts
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        width: row.width * (1 - row.control_share) - 20
        spacing: 2
        Text {
            width: parent.width
            text: row.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: T.Colors.foreground
            font.pixelSize: 16
        }
        Text {
            width: parent.width
            visible: row.desc.length > 0
            text: row.desc
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Qt.rgba(0.7, 0.7, 0.7, 1)
            font.pixelSize: 13
        }
    }
    Item {
        id: control_area
        anchors.right: parent.right
        anchors.rightMargin: 10
        width: row.width * row.control_share
        height: row.height
    }
    TapHandler {
        enabled: row.tappable
        onTapped: row.tapped()
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: row.width
        height: 1
        color: Qt.rgba(0.3, 0.3, 0.3, 1)
    }
}
