import QtQuick
import Velmor.Uix.Impl as T
import Velmor.Uix

// The content of a help bubble: title, text and "GOT IT".
T.HelpInfo {
    id: info
    anchors.fill: parent

    Rectangle {
        anchors.fill: parent
        radius: info.radius
        color: "#607d8b"
    }

    Column {
        id: column
        anchors.fill: parent
        anchors.margins: 10
        readonly property real body: height - 45

        Text {
            objectName: "title"
            width: column.width
            height: column.height * 0.15
            text: info.title_text
            textFormat: Text.PlainText
            color: "white"
            font.family: T.Fonts.regular_family
            font.pixelSize: Math.max(1, height * 0.8)
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
        Text {
            objectName: "text"
            width: column.width
            height: column.height * 0.65
            text: info.help_text
            textFormat: Text.PlainText
            color: "white"
            font.family: T.Fonts.light_family
            font.pixelSize: 16
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
        Item {
            width: column.width
            height: 45
            LabelIconButton {
                objectName: "got_it"
                anchors.centerIn: parent
                width: 120
                height: parent.height
                title: "GOT IT"
                icon: T.Fonts.fa("check")
                icon_size: height / 2
                title_font_size: 20
                onOn_release: info.on_ok()
            }
        }
    }
}
