pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Velmor.Dashboard.Impl as T

// The chooser of a channel to give alert rules to: one row per channel offered; pressing a row
// chooses it.
T.NewAlertRuleChannelSelector {
    id: selector

    objectName: "new_alert_channel_selector"
    implicitWidth: 360
    implicitHeight: 400

    ListView {
        objectName: "channel_choices"
        anchors.fill: parent
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: selector.channels
        ScrollBar.vertical: ScrollBar { width: 15; policy: ScrollBar.AsNeeded }
        delegate: ItemDelegate {
            id: choice
            required property string modelData
            objectName: "channel_choice"
            width: ListView.view.width
            height: 44
            text: choice.modelData
            highlighted: choice.modelData === selector.selected_channel
            onClicked: selector.select_channel(choice.modelData)
            // A channel's name as it stands, never read as markup.
            contentItem: Text {
                text: choice.text
                font: choice.font
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: "white"
                verticalAlignment: Text.AlignVCenter
            }
        }
    }
}
