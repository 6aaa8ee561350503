pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velmor.Screens.Impl as T

// The content of the "Select Track" dialog: "Loading..." until the tabs are built, then a bar of
// the tab titles (no swiping) over the tab shown.
T.RecalculateLapsViewBase {
    id: view

    tab_area: area

    Label {
        objectName: "loading_text"
        anchors.centerIn: parent
        visible: !view.initialized
        textFormat: Text.PlainText
        text: view.initialized ? "" : "Loading..."
        font.pixelSize: 30
        color: Material.secondaryTextColor
    }
    TabBar {
        id: bar
        objectName: "recalculate_tabs"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 10
        visible: view.initialized
        currentIndex: view.current_tab
        Repeater {
            model: view.tab_titles
            TabButton {
                id: tabButton
                required property string modelData
                required property int index
                text: modelData
                font.pixelSize: 14
                font.capitalization: Font.MixedCase
                contentItem: Text {
                    text: tabButton.text
                    font: tabButton.font
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    color: !tabButton.enabled ? tabButton.Material.hintTextColor
                           : tabButton.down || tabButton.checked ? tabButton.Material.accentColor : tabButton.Material.foreground
                }
                onClicked: view.switch_to_tab(index)
            }
        }
    }
    Item {
        id: area
        objectName: "recalculate_tab_area"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        anchors.margins: 10
    }
}
