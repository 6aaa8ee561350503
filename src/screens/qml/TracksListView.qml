// The venues a user has raced at.
import QtQuick
import Velmor.Screens.Impl as T

T.TracksListView {
    id: list

    implicitWidth: 400
    implicitHeight: 600

    ListViewBaseFrame {
        list: list
    }
}
