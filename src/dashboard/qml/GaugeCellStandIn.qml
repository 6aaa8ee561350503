import QtQuick
import Velmor.Dashboard.Impl as T

// The gauge widget of a page without gauge hosts: the gauge's type on a quiet frame.
T.GaugeCellStandIn {
    id: cell

    Rectangle {
        anchors.fill: parent
        anchors.margins: 6
        color: "transparent"
        border.color: Qt.rgba(1, 1, 1, 0.2)
        border.width: 1
        radius: 6
    }
    Text {
        anchors.centerIn: parent
        width: parent.width - 16
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        textFormat: Text.PlainText
        color: Qt.rgba(1, 1, 1, 0.6)
        font.pixelSize: 16
        text: cell.gauge_type.length > 0 ? cell.gauge_type : "No gauge"
    }
}
