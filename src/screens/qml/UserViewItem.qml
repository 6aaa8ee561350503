import QtQuick
import QtQuick.Layouts
import Velmor.Uix
import Velmor.Screens.Impl as T

// A followed user: avatar, name (the service's text, plain) and a chevron.
T.ServiceRowBase {
    id: row

    property T.userRow user

    implicitWidth: 400
    implicitHeight: 60
    height: 60

    ButtonBoxLayout {
        objectName: "primary_display_layer"
        anchors.fill: parent
        spacing: 5
        onOn_release: if (row.parent_manager) row.parent_manager.select_user(row.user.uri)

        Item {
            Layout.leftMargin: 10
            Layout.topMargin: 6
            Layout.bottomMargin: 6
            Layout.fillHeight: true
            Layout.preferredWidth: height
            PulseButtonAsyncImage {
                anchors.fill: parent
                source: T.Images.source(row.user.avatar_url)
                touch_behavior: "ignore"
            }
        }
        Text {
            objectName: "name"
            Layout.fillWidth: true
            Layout.fillHeight: true
            leftPadding: 10
            text: row.user.name
            textFormat: Text.PlainText
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: 16
            color: "#d4d4d4"
        }
        ChevronGlyph { }
    }
}
