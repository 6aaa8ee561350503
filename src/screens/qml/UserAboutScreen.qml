import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The user screen's about page: the description, then the users this user follows.
Item {
    id: about

    property var user
    property string user_description
    property string friendships_uri
    property alias following_list: following
    signal on_user_selected(string user_uri)

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 10
        spacing: 5

        Label {
            objectName: "user_description"
            Layout.fillWidth: true
            Layout.preferredHeight: 80
            text: about.user_description
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            maximumLineCount: 3
            verticalAlignment: Text.AlignTop
            color: "#d4d4d4"
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 20
            Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: "#666666" }
            Label { text: "Following"; color: "#9e9e9e" }
            Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: "#666666" }
        }
        UserListView {
            id: following
            objectName: "following_list"
            Layout.fillWidth: true
            Layout.fillHeight: true
            onOn_user_selected: (uri) => about.on_user_selected(uri)
        }
    }
}
