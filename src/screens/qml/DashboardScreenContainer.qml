import QtQuick
import Velmor.Screens.Impl as T

// The dashboard's tab: "Loading..." until the dashboard is built on its first entry.
T.DashboardScreenContainer {
    id: container

    Text {
        objectName: "dashboard_loading"
        anchors.centerIn: parent
        leftPadding: 20
        rightPadding: 20
        visible: container.loading_label_visible
        text: "Loading..."
        font.pixelSize: 22
        color: Qt.rgba(0.55, 0.55, 0.55, 1)
    }
}
