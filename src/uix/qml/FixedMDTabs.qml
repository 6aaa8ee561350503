pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Velmor.Uix.Impl as T

// The look of the tab panel: the bar of labels on top, the contents below it. Contents never
// follow a drag: there is no swipe view, only the C++ type shows one content at a time.
T.FixedMDTabs {
    id: control

    carousel: carouselItem

    Rectangle {
        id: bar
        objectName: "tab_bar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: control.tab_bar_height
        color: control.background_color
        clip: true
        z: 1

        Row {
            id: labelRow
            objectName: "tab_label_row"
            height: parent.height

            Repeater {
                model: control.labels
                delegate: AbstractButton {
                    id: tabButton
                    required property var modelData
                    required property int index
                    readonly property var label: modelData
                    readonly property bool has_icon: label.icon_glyph.length > 0
                    // The icon goes above the title where the two side by side would cut the
                    // title in a tab of a fixed width.
                    readonly property bool stacked: label.title_icon_mode === "Top"
                        || (has_icon && label.text.length > 0 && label.label_width > 0
                            && titleMetrics.advanceWidth + 30 + 24 > label.label_width)
                    // A tab of a fixed width: the side padding (smaller on a narrow tab) and
                    // the width left for the title beside or under the icon.
                    readonly property real side_padding: label.label_width > 0 && label.label_width < 100 ? 8 : 24
                    readonly property real title_room: label.label_width > 0
                        ? Math.max(0, label.label_width - side_padding - (has_icon && !stacked ? 30 : 0)) : -1
                    // A title that does not fit its tab at 14 px is set smaller, down to 10 px;
                    // one that does not fit at 10 px goes on two lines at 11 px before it is
                    // cut, so that a tab still reads as its own ("Dashboard", not "D...").
                    readonly property real fitted_size: title_room < 0 || titleMetrics.advanceWidth <= title_room ? 14
                        : Math.max(10, Math.floor(14 * title_room / Math.max(1, titleMetrics.advanceWidth)))
                    readonly property bool title_wraps: title_room >= 0
                        && titleMetrics.advanceWidth * 10 / 14 > title_room && label.text.indexOf(" ") > 0
                    TextMetrics {
                        id: titleMetrics
                        text: tabButton.label.text
                        font.family: tabButton.label.font_name
                        font.pixelSize: 14
                        font.bold: true
                    }
                    objectName: "tab_label"
                    text: label.text
                    height: bar.height
                    implicitWidth: Math.max(72, implicitContentWidth + 24)
                    width: label.label_width > 0 ? label.label_width : implicitWidth
                    hoverEnabled: true
                    onClicked: control.label_tapped(label)

                    background: Rectangle {
                        color: tabButton.pressed && !tabButton.label.no_ripple_effect ? Qt.rgba(1, 1, 1, 0.08)
                             : tabButton.hovered ? Qt.rgba(1, 1, 1, 0.04) : "transparent"
                    }

                    // No id inside: an id would make the deferred contentItem immediate. The
                    // size comes from the Grid's own size, not from childrenRect: that one follows
                    // the Grid's place, which follows this item's size, which follows the size
                    // asked for here (a binding loop).
                    contentItem: Item {
                        implicitWidth: children.length > 0 ? children[0].implicitWidth : 0
                        implicitHeight: children.length > 0 ? children[0].implicitHeight : 0

                        Grid {
                            anchors.centerIn: parent
                            columns: tabButton.stacked ? 1 : 2
                            spacing: tabButton.stacked ? 0 : 6
                            horizontalItemAlignment: Grid.AlignHCenter
                            verticalItemAlignment: Grid.AlignVCenter

                            Text {
                                objectName: "tab_icon"
                                visible: text.length > 0
                                textFormat: Text.PlainText
                                text: tabButton.label.icon_glyph
                                font.family: tabButton.label.icon_font_family
                                font.pixelSize: tabButton.stacked && tabButton.label.text.length > 0 ? (tabButton.title_wraps ? 16 : 20) : 24
                                color: tabButton.label.icon_color
                            }
                            Text {
                                objectName: "tab_title"
                                visible: text.length > 0
                                text: tabButton.label.text
                                textFormat: Text.PlainText
                                font.family: tabButton.label.font_name
                                font.pixelSize: tabButton.title_wraps ? 11 : tabButton.fitted_size
                                font.bold: true
                                // A tab of a fixed width cuts a title short that does not fit
                                // on its lines instead of running into its neighbours.
                                width: tabButton.title_room >= 0 ? Math.min(implicitWidth, tabButton.title_room) : implicitWidth
                                wrapMode: tabButton.title_wraps ? Text.WordWrap : Text.NoWrap
                                maximumLineCount: tabButton.title_wraps ? 2 : 1
                                horizontalAlignment: Text.AlignHCenter
                                lineHeight: tabButton.title_wraps ? 0.95 : 1
                                elide: Text.ElideRight
                                color: tabButton.label.text_color
                            }
                        }
                    }

                    Rectangle {
                        objectName: "tab_indicator"
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        height: 2
                        visible: tabButton.label.active
                        color: control.indicator_color
                    }
                }
            }
        }
    }

    Item {
        id: carouselItem
        objectName: "tab_carousel"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        clip: true
    }
}
