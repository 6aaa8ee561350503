import QtQuick
import QtQuick.Controls
import Velmor.Uix.Impl as T

// The track browser: search field, magnifier and region dropdown over the list of track rows
// (with the notice over it), and "Update" at the bottom right.
T.TracksBrowser {
    id: control

    implicitWidth: 500
    implicitHeight: 600

    onSearch_focus_requested: search.forceActiveFocus()

    Column {
        anchors.fill: parent
        anchors.topMargin: 5
        anchors.bottomMargin: 5
        spacing: 10

        Row {
            id: bar
            width: parent.width
            height: 45
            spacing: 10

            SearchInput {
                id: search
                objectName: "search"
                width: bar.width / 2 - 40 - 2 * bar.spacing
                height: 35
                anchors.verticalCenter: parent.verticalCenter
                font.pixelSize: 16
                padding: 8
                // The whole line of text inside the 35 dp field, the letters' tops included.
                topPadding: 0
                bottomPadding: 0
                verticalAlignment: TextInput.AlignVCenter
                enabled: control.controls_enabled
                onTextChanged: control.search_text = search.text
                onOn_search: control.refresh_track_list()
                onActiveFocusChanged: control.search_focus_changed()
            }
            TouchRippleIconButton {
                objectName: "magnifier"
                width: 40
                height: 40
                anchors.verticalCenter: parent.verticalCenter
                icon: "magnify"
                enabled: control.controls_enabled && control.list_shown
                onOn_release: control.refresh_track_list()
            }
            BetterSpinner {
                id: regions
                objectName: "regions"
                width: bar.width / 2
                height: 35
                anchors.verticalCenter: parent.verticalCenter
                enabled: control.controls_enabled
                model: control.region_values
                currentIndex: control.region_index
                displayText: control.region_text
                onActivated: control.region_text = regions.currentText
            }
        }

        Item {
            width: parent.width
            height: parent.height - bar.height - update.height - 2 * parent.spacing

            BetterRecycleView {
                id: list
                objectName: "list"
                anchors.fill: parent
                anchors.leftMargin: 15
                anchors.rightMargin: 15
                viewclass: "SelectableTrackViewItem"
                default_row_height: 100
                layout_manager: control.layout
                records: control.records
            }
            Binding {
                target: list.flickable
                property: "spacing"
                value: 5
            }
            // The list scrolls by its bar as well as by its content.
            ScrollBar {
                objectName: "scroll_bar"
                readonly property Flickable rows: list.flickable as Flickable
                anchors.top: list.top
                anchors.bottom: list.bottom
                anchors.left: list.right
                width: 10
                orientation: Qt.Vertical
                policy: ScrollBar.AsNeeded
                visible: rows !== null && rows.contentHeight > rows.height
                size: rows ? rows.visibleArea.heightRatio : 1
                position: rows ? rows.visibleArea.yPosition : 0
                onPositionChanged: if (pressed && rows) rows.contentY = position * rows.contentHeight
            }
            FieldLabel {
                objectName: "notice"
                anchors.centerIn: parent
                width: parent.width
                text: control.notice
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                visible: text.length > 0
            }
        }

        LabelIconButton {
            id: update
            objectName: "update"
            anchors.right: parent.right
            width: 150
            height: 30
            title: "Update"
            icon: T.Fonts.fa("cloud-arrow-down")
            enabled: control.controls_enabled && control.list_shown
            onOn_press: control.on_update_check()
        }
    }
}
