import QtQuick
import QtQuick.Layouts
import Velmor.Uix
import Velmor.Uix.Impl as U
import Velmor.Screens.Impl as T

// The link that closes a section of the home feed ("More Tracks", ...): a button at the top
// right with the text and a chevron. A release asks the row's owner for more of its category.
T.ServiceRowBase {
    id: row

    property string text
    // The feed category the row closes; -1 for none.
    property int category: -1

    signal on_release()

    implicitWidth: 400
    implicitHeight: 50
    height: 50

    onOn_release: if (row.category >= 0 && row.parent_manager) row.parent_manager.show_more(row.category)

    ButtonBoxLayout {
        objectName: "more_button"
        anchors.top: parent.top
        anchors.right: parent.right
        height: 30
        width: label.implicitWidth + chevron.width + 25
        spacing: 0
        onOn_release: row.on_release()

        Text {
            id: label
            objectName: "more_text"
            Layout.fillHeight: true
            leftPadding: 15
            text: row.text
            textFormat: Text.PlainText
            font.bold: true
            font.pixelSize: 15
            horizontalAlignment: Text.AlignRight
            verticalAlignment: Text.AlignVCenter
            color: "#d4d4d4"
        }
        Text {
            id: chevron
            Layout.preferredWidth: 20
            Layout.preferredHeight: 27
            Layout.rightMargin: 10
            text: U.Fonts.md("chevron-right")
            font.family: U.Fonts.material_family
            font.pixelSize: 30
            verticalAlignment: Text.AlignVCenter
            color: U.Colors.items_icon
        }
    }
}
