import QtQuick
import Velmor.Screens.Impl as T

// The home feed as the home screen places it: one feed list filling the wrapper.
T.UserHomeFeed {
    id: wrapper

    implicitWidth: 400
    implicitHeight: 600

    HomeFeedListView {
        id: feedList
        objectName: "home_feed_list"
        anchors.fill: parent
        Component.onCompleted: wrapper.list = feedList
    }
}
