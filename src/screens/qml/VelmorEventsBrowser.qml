import QtQuick
import QtQuick.Layouts
import Velmor.Uix
import Velmor.Uix.Impl as U
import Velmor.Screens.Impl as T

// The events to upload to: the user's own and the other public events, each searchable.
T.VelmorEventsBrowser {
    id: browser

    my_events_list: my_events
    other_events_list: other_events

    implicitWidth: 600
    implicitHeight: 700

    TabLayout {
        objectName: "events_browser_tabs"
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        indicator_color: U.Colors.accent
        bar_background_color: "transparent"

        U.TabPage {
            name: "my_events"
            title: "My Events"
            ColumnLayout {
                anchors.fill: parent
                anchors.topMargin: 5
                spacing: 5
                SearchInput {
                    id: my_search
                    rightPadding: 40
                    font.pixelSize: 18
                    objectName: "my_events_search"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 50
                    placeholderText: "Search event..."
                    maximumLength: 50
                    onOn_search: browser.search("my_events", my_search.text)
                    Text {
                        anchors.right: parent.right
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        text: U.Fonts.md("magnify")
                        font.family: U.Fonts.material_family
                        font.pixelSize: 24
                        color: "#a0a0a0"
                    }
                }
                EventListView {
                    id: my_events
                    objectName: "my_events"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                }
            }
        }
        U.TabPage {
            name: "other_events"
            title: "Other Events"
            ColumnLayout {
                anchors.fill: parent
                anchors.topMargin: 5
                spacing: 5
                SearchInput {
                    id: other_search
                    rightPadding: 40
                    font.pixelSize: 18
                    objectName: "other_events_search"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 50
                    placeholderText: "Search event..."
                    maximumLength: 50
                    onOn_search: browser.search("other_events", other_search.text)
                    Text {
                        anchors.right: parent.right
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        text: U.Fonts.md("magnify")
                        font.family: U.Fonts.material_family
                        font.pixelSize: 24
                        color: "#a0a0a0"
                    }
                }
                EventListView {
                    id: other_events
                    objectName: "other_events"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                }
            }
        }
    }
}
