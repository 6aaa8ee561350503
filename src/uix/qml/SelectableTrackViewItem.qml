import QtQuick
import Velmor.Uix.Impl as T

// The row of a list of tracks: the drawing, the name, the flag over the length, and the
// selection (check or plus) or navigation (chevron) icon, on a rounded row that shows hover.
T.SelectableTrackViewItem {
    id: control

    implicitWidth: 400
    implicitHeight: 100

    T.HoverBehavior { id: hover }

    Rectangle {
        id: background
        objectName: "background"
        anchors.fill: parent
        radius: 5
        color: control.selected ? T.Colors.accent : (hover.hovered ? T.Colors.items_hover : T.Colors.items_background)
    }

    Row {
        id: content
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        anchors.topMargin: 6
        anchors.bottomMargin: 6
        spacing: 5

        RaceTrackView {
            objectName: "drawing"
            width: 80
            height: 80
            anchors.verticalCenter: parent.verticalCenter
            simplified_view: true
            track: control.track
        }
        Text {
            objectName: "name"
            width: content.width - 80 - 60 - icon_area.width - 3 * content.spacing
            // A third of the row holds one line; a name that wraps takes the lines it needs,
            // up to three inside the row, so that two configurations of one circuit ("... (Grand
            // Prix)", "... (Club)") never read alike when the row is narrow.
            height: Math.min(control.height - 12, Math.max(control.height * 0.3, implicitHeight))
            anchors.verticalCenter: parent.verticalCenter
            leftPadding: 10
            text: control.name_text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            elide: Text.ElideRight
            maximumLineCount: 3
            verticalAlignment: Text.AlignVCenter
            font.family: T.Fonts.regular_family
            font.pixelSize: 16
            color: "#d4d4d4"
        }
        Column {
            width: 60
            anchors.verticalCenter: parent.verticalCenter
            Image {
                objectName: "flag"
                width: 60
                height: 45
                visible: control.has_flag
                source: control.flag_source
                fillMode: Image.PreserveAspectFit
                asynchronous: true
            }
            Text {
                objectName: "length"
                anchors.horizontalCenter: parent.horizontalCenter
                text: control.length_text
                textFormat: Text.PlainText
                font.family: T.Fonts.regular_family
                font.pixelSize: 15
                color: "#d4d4d4"
            }
        }
        Item {
            id: icon_area
            width: control.icon_width
            height: 30
            anchors.verticalCenter: parent.verticalCenter
            Text {
                objectName: "icon"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: T.Fonts.md(control.icon_name)
                font.family: T.Fonts.material_family
                font.pixelSize: 30
                color: control.selected ? T.Colors.foreground : T.Colors.items_icon
            }
        }
    }
}
