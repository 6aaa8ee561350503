// The users a user follows.
import QtQuick
import Velmor.Screens.Impl as T

T.UserListView {
    id: list

    implicitWidth: 400
    implicitHeight: 600

    ListViewBaseFrame {
        list: list
    }
}
