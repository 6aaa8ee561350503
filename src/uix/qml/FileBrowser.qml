pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmor.Uix.Impl as T

// The look of the in-app file browser: the shortcut tree in a splitter beside (or, when narrow,
// above) the folder's path and its entries on two tabs, the file name field below.
T.FileBrowser {
    id: control

    implicitWidth: 800
    implicitHeight: 500
    Material.theme: Material.Dark

    readonly property bool horizontal: width > 500
    readonly property color text_color: "#dedede"
    readonly property color dim_text_color: Qt.rgba(0.8, 0.8, 0.8, 1)
    readonly property color selected_color: Material.accent

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 6
        anchors.topMargin: 6
        anchors.rightMargin: 6
        anchors.bottomMargin: 2
        spacing: 0

        GridLayout {
            id: upper
            Layout.fillWidth: true
            Layout.fillHeight: true
            flow: control.horizontal ? GridLayout.LeftToRight : GridLayout.TopToBottom
            columns: control.horizontal ? 2 : 1
            rows: control.horizontal ? 1 : 2
            columnSpacing: 5
            rowSpacing: 5

            // The splitter with the shortcut tree; its size follows the handle on its right (or
            // lower) edge, 100 to 500.
            Item {
                id: splitter
                objectName: "link_tree_splitter"
                property real dragged: -1
                // Shares of the browser less its margins (and, for the height, the name field).
                readonly property real share: control.horizontal ? (control.width - 12) * 0.26 : (control.height - 58) * 0.30
                readonly property real size: Math.max(100, Math.min(500, dragged > 0 ? dragged : share))
                Layout.preferredWidth: control.horizontal ? size : upper.width
                Layout.minimumWidth: control.horizontal ? size : 0
                Layout.preferredHeight: control.horizontal ? upper.height : size
                Layout.minimumHeight: control.horizontal ? 0 : size
                Layout.fillWidth: !control.horizontal
                Layout.fillHeight: control.horizontal

                Rectangle {
                    anchors.fill: parent
                    color: Qt.rgba(1, 1, 1, 0.04)
                    radius: 2
                }

                ListView {
                    id: tree
                    objectName: "link_tree"
                    anchors.fill: parent
                    anchors.rightMargin: control.horizontal ? 6 : 0
                    anchors.bottomMargin: control.horizontal ? 0 : 6
                    clip: true
                    model: control.link_tree
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar {
                        width: 10
                        visible: tree.contentHeight > tree.height
                    }

                    delegate: Item {
                        id: row
                        required property int index
                        required property string text
                        required property string path
                        required property int depth
                        required property bool is_open
                        required property bool expandable
                        required property bool selectable
                        readonly property bool current: row.path !== "" && row.path.replace(/\/+$/, "") === control.absolute_path
                        objectName: "tree_label"
                        width: ListView.view.width
                        height: 28

                        Rectangle {
                            anchors.fill: parent
                            color: row.current ? Qt.rgba(1, 1, 1, 0.10)
                                 : rowArea.containsMouse ? Qt.rgba(1, 1, 1, 0.05) : "transparent"
                        }
                        Text {
                            id: arrow
                            x: 4 + row.depth * 14
                            width: 18
                            anchors.verticalCenter: parent.verticalCenter
                            visible: row.expandable && row.depth > 0
                            text: T.Fonts.md(row.is_open ? "chevron-down" : "chevron-right")
                            font.family: T.Fonts.material_family
                            font.pixelSize: 16
                            color: control.dim_text_color
                            MouseArea {
                                anchors.fill: parent
                                anchors.margins: -4
                                onClicked: control.link_tree.toggle_row(row.index)
                            }
                        }
                        Text {
                            anchors.left: arrow.right
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            text: row.text
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: 14
                            font.bold: !row.selectable
                            color: row.selectable ? control.text_color : control.dim_text_color
                        }
                        MouseArea {
                            id: rowArea
                            anchors.fill: parent
                            anchors.leftMargin: arrow.x + arrow.width
                            hoverEnabled: true
                            onClicked: control.link_tree.touch_row(row.index)
                            onDoubleClicked: control.link_tree.toggle_row(row.index)
                        }
                    }
                }

                // The splitter's handle.
                MouseArea {
                    objectName: "splitter_handle"
                    width: control.horizontal ? 6 : parent.width
                    height: control.horizontal ? parent.height : 6
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    cursorShape: control.horizontal ? Qt.SplitHCursor : Qt.SplitVCursor
                    onPositionChanged: (mouse) => {
                        if (!pressed) return
                        const at = mapToItem(splitter, mouse.x, mouse.y)
                        splitter.dragged = control.horizontal ? at.x : at.y
                    }
                    Rectangle {
                        anchors.centerIn: parent
                        width: control.horizontal ? 2 : 30
                        height: control.horizontal ? 30 : 2
                        radius: 1
                        color: Qt.rgba(1, 1, 1, 0.25)
                    }
                }
            }

            // The folder's path over its entries.
            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 100
                Layout.preferredHeight: 100
                spacing: 0

                Text {
                    objectName: "path_label"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 20
                    text: control.absolute_path
                    textFormat: Text.PlainText
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideMiddle
                    font.pixelSize: 14
                    color: control.text_color
                }
                TabBar {
                    id: tabs
                    objectName: "view_tabs"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 30
                    Material.background: "transparent"
                    TabButton {
                        objectName: "icon_view_tab"
                        text: "Icon View"
                        height: 30
                        font.pixelSize: 13
                        font.capitalization: Font.MixedCase
                    }
                    TabButton {
                        objectName: "list_view_tab"
                        text: "List View"
                        height: 30
                        font.pixelSize: 13
                        font.capitalization: Font.MixedCase
                    }
                }
                StackLayout {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    // Only what is left: the views scroll, they never push the name field down.
                    Layout.preferredHeight: 10
                    Layout.minimumHeight: 0
                    clip: true
                    currentIndex: tabs.currentIndex

                    GridView {
                        id: iconView
                        objectName: "icon_view"
                        clip: true
                        model: control.entries
                        cellWidth: 104
                        cellHeight: 96
                        boundsBehavior: Flickable.StopAtBounds
                        ScrollBar.vertical: ScrollBar { visible: iconView.contentHeight > iconView.height }

                        delegate: Item {
                            id: icon
                            required property int index
                            required property string name
                            required property bool is_dir
                            required property bool is_parent
                            required property string size
                            required property bool selected
                            objectName: "icon_entry"
                            width: iconView.cellWidth
                            height: iconView.cellHeight

                            Rectangle {
                                anchors.centerIn: parent
                                width: 96
                                height: 90
                                radius: 3
                                color: icon.selected ? Qt.rgba(1, 1, 1, 0.08) : iconArea.containsMouse ? Qt.rgba(1, 1, 1, 0.04) : "transparent"
                                border.width: 1
                                border.color: icon.selected ? control.selected_color : "transparent"
                            }
                            Text {
                                x: (parent.width - width) / 2
                                y: 6
                                width: 40
                                height: 40
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                                text: T.Fonts.md(icon.is_parent ? "arrow-up" : icon.is_dir ? "folder" : "file-outline")
                                font.family: T.Fonts.material_family
                                font.pixelSize: 36
                                color: icon.is_dir ? "#90a4ae" : control.text_color
                            }
                            Text {
                                x: 2
                                y: 50
                                width: parent.width - 4
                                height: 18
                                text: icon.name
                                textFormat: Text.PlainText
                                horizontalAlignment: Text.AlignHCenter
                                elide: Text.ElideMiddle
                                font.pixelSize: 14
                                color: control.text_color
                            }
                            Text {
                                x: 2
                                y: 70
                                width: parent.width - 4
                                text: icon.size
                                textFormat: Text.PlainText
                                horizontalAlignment: Text.AlignHCenter
                                font.pixelSize: 11
                                color: control.dim_text_color
                            }
                            MouseArea {
                                id: iconArea
                                anchors.fill: parent
                                hoverEnabled: true
                                onClicked: control.entry_touched(icon.index)
                                onDoubleClicked: control.entry_submitted(icon.index)
                            }
                        }
                    }

                    ListView {
                        id: listView
                        objectName: "list_view"
                        clip: true
                        model: control.entries
                        boundsBehavior: Flickable.StopAtBounds
                        ScrollBar.vertical: ScrollBar { visible: listView.contentHeight > listView.height }

                        delegate: Item {
                            id: line
                            required property int index
                            required property string name
                            required property bool is_dir
                            required property bool is_parent
                            required property string size
                            required property bool selected
                            objectName: "list_entry"
                            width: ListView.view.width
                            height: 28

                            Rectangle {
                                anchors.fill: parent
                                color: line.selected ? Qt.rgba(1, 1, 1, 0.12) : lineArea.containsMouse ? Qt.rgba(1, 1, 1, 0.05) : "transparent"
                            }
                            Text {
                                id: lineIcon
                                x: 5
                                width: 22
                                anchors.verticalCenter: parent.verticalCenter
                                text: T.Fonts.md(line.is_parent ? "arrow-up" : line.is_dir ? "folder" : "file-outline")
                                font.family: T.Fonts.material_family
                                font.pixelSize: 18
                                color: line.is_dir ? "#90a4ae" : control.text_color
                            }
                            Text {
                                anchors.left: lineIcon.right
                                anchors.leftMargin: 4
                                anchors.right: lineSize.left
                                anchors.rightMargin: 8
                                anchors.verticalCenter: parent.verticalCenter
                                text: line.name
                                textFormat: Text.PlainText
                                elide: Text.ElideMiddle
                                font.pixelSize: 14
                                color: control.text_color
                            }
                            Text {
                                id: lineSize
                                anchors.right: parent.right
                                anchors.rightMargin: 10
                                anchors.verticalCenter: parent.verticalCenter
                                text: line.size
                                textFormat: Text.PlainText
                                font.pixelSize: 12
                                color: control.dim_text_color
                            }
                            MouseArea {
                                id: lineArea
                                anchors.fill: parent
                                hoverEnabled: true
                                onClicked: control.entry_touched(line.index)
                                onDoubleClicked: control.entry_submitted(line.index)
                            }
                        }
                    }
                }
            }
        }

        // The file name field; Tab moves the focus on.
        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 50

            TextField {
                objectName: "filename_field"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: control.filename
                placeholderText: control.filename_hint
                selectByMouse: true
                activeFocusOnTab: true
                font.pixelSize: 15
                onTextEdited: control.filename = text
                onAccepted: control.filename_entered(text)
                Keys.onTabPressed: (event) => {
                    nextItemInFocusChain().forceActiveFocus(Qt.TabFocusReason)
                    event.accepted = true
                }
            }
        }
    }
}
