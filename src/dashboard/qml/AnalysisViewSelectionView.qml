pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Velmor.Dashboard.Impl as T

// One button per page type, in a single scrolling column.
T.AnalysisViewSelectionView {
    id: view

    implicitWidth: 300
    implicitHeight: 200

    ListView {
        objectName: "view_types"
        anchors.fill: parent
        clip: true
        spacing: 10
        boundsBehavior: Flickable.StopAtBounds
        model: view.view_types
        ScrollBar.vertical: ScrollBar {}
        delegate: Button {
            id: row
            required property var modelData
            objectName: "view_type_" + modelData.type
            width: ListView.view.width
            height: 40
            text: modelData.title
            highlighted: view.current_view === modelData.title
            onClicked: view.select_view(modelData.type)
            contentItem: Text {
                text: row.text
                font: row.font
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                color: row.palette.buttonText
            }
        }
    }
}
