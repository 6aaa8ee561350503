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
                                font.pixelSize: tabButton.stacked && tabButton.label.text.length > 0 ? 20 : 24
                                color: tabButton.label.icon_color
                            }
                            Text {
                                objectName: "tab_title"
                                visible: text.length > 0
                                text: tabButton.label.text
                                textFormat: Text.PlainText
                                font.family: tabButton.label.font_name
                                font.pixelSize: 14
                                font.bold: true
                                // A tab of a fixed width cuts a long title short instead of
                                // running into its neighbours.
                                width: tabButton.label.label_width > 0
                                       ? Math.max(0, Math.min(implicitWidth, tabButton.label.label_width - 24
                                                              - (tabButton.has_icon && !tabButton.stacked ? 30 : 0)))
                                       : implicitWidth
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
