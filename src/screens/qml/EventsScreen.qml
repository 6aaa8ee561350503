pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Velmor.Uix
import Velmor.Uix.Impl as U
import Velmor.Screens.Impl as T

// The Events tab: the bar of three buttons over the list shown (Live, Recent, Upcoming).
T.EventsScreen {
    id: screen

    live_list: live
    recent_list: recent
    upcoming_list: upcoming

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Row {
            id: bar
            objectName: "events_bar"
            Layout.fillWidth: true
            Layout.preferredHeight: 70
            padding: 10
            spacing: 5

            Repeater {
                model: [
                    { name: "live", glyph: "square-caret-right" },
                    { name: "recent", glyph: "clock-rotate-left" },
                    { name: "upcoming", glyph: "list-ul" }
                ]
                delegate: Item {
                    id: cell
                    required property var modelData
                    width: (bar.width - 2 * bar.padding - 2 * bar.spacing) / 3
                    height: bar.height - 2 * bar.padding

                    EventsScreenIconButton {
                        objectName: "events_button_" + cell.modelData.name
                        anchors.centerIn: parent
                        width: parent.width
                        height: parent.height * 0.7
                        text: U.Fonts.fa(cell.modelData.glyph)
                        active: screen.current_screen === cell.modelData.name
                        live: cell.modelData.name === "live" && screen.live
                        happy_color: screen.happy_color
                        accent_color: screen.accent_color
                        dark_accent_color: screen.dark_accent_color
                        onOn_release: screen.switch_to(cell.modelData.name)
                    }
                }
            }
        }

        StackLayout {
            objectName: "events_pages"
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: screen.current_screen === "recent" ? 1 : (screen.current_screen === "upcoming" ? 2 : 0)

            ColumnLayout {
                spacing: 0
                EventsHeaderSeparator { text: "Live"; Layout.fillWidth: true }
                LiveEventListView {
                    id: live
                    objectName: "live_list"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                }
            }
            ColumnLayout {
                spacing: 0
                EventsHeaderSeparator { text: "Recent"; Layout.fillWidth: true }
                EventListView {
                    id: recent
                    objectName: "recent_list"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                }
            }
            ColumnLayout {
                spacing: 0
                EventsHeaderSeparator { text: "Upcoming"; Layout.fillWidth: true }
                EventListView {
                    id: upcoming
                    objectName: "upcoming_list"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                }
            }
        }
    }
}
