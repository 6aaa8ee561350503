import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmor.Uix
import Velmor.Uix.Impl as U
import Velmor.Screens.Impl as T

// The playback bar: reset, play or pause, 2x and 3x, the time shown, and the progress slider;
// the corner button collapses it to itself and expands it again. Hidden while blocked.
T.DataPlaybackControl {
    id: bar

    readonly property bool tiny: window_width > 0 && window_width <= 300
    readonly property real container_shift: expanded ? 0 : -136

    width: layout_mode === 0 ? Math.max(0, window_width - 160) : window_width
    height: 88 + (tiny ? 48 : 0)
    opacity: blocked ? 0 : 1
    enabled: !blocked

    Item {
        id: clip
        anchors.fill: parent
        clip: true

        Rectangle {
            id: container
            objectName: "playback_container"
            width: parent.width
            height: parent.height
            y: -bar.container_shift
            enabled: bar.expanded
            color: U.Colors.dark_background
            radius: 6

            Behavior on y {
                SequentialAnimation {
                    PauseAnimation { duration: 250 }
                    NumberAnimation { duration: 300; easing.type: Easing.OutCubic }
                }
            }

            ColumnLayout {
                anchors.fill: parent
                anchors.leftMargin: 10
                anchors.rightMargin: 10
                spacing: 0

                GridLayout {
                    Layout.alignment: Qt.AlignHCenter
                    flow: bar.tiny ? GridLayout.TopToBottom : GridLayout.LeftToRight
                    rows: bar.tiny ? 2 : 1
                    columnSpacing: 6

                    RowLayout {
                        spacing: 6
                        IconButton {
                            objectName: "playback_reset"
                            Layout.preferredWidth: 36
                            Layout.preferredHeight: 36
                            text: U.Fonts.md("skip-previous")
                            onOn_release: bar.reset()
                        }
                        IconButton {
                            objectName: "playback_play"
                            Layout.preferredWidth: 36
                            Layout.preferredHeight: 36
                            text: U.Fonts.md(bar.state === "play" ? "pause" : "play")
                            onOn_release: bar.state === "play" ? bar.pause() : bar.start()
                        }
                        IconButton {
                            objectName: "playback_2x"
                            Layout.preferredWidth: 36
                            Layout.preferredHeight: 36
                            text: U.Fonts.md("fast-forward")
                            color: bar.playback_speed === "2x" ? U.Colors.accent : Qt.rgba(1, 1, 1, 0.8)
                            onOn_release: bar.fast_forward_2x()
                        }
                    }
                    RowLayout {
                        spacing: 6
                        Item {
                            Layout.preferredWidth: 36
                            Layout.preferredHeight: 36
                            IconButton {
                                objectName: "playback_3x"
                                anchors.fill: parent
                                text: U.Fonts.md("fast-forward")
                                color: bar.playback_speed === "3x" ? U.Colors.accent : Qt.rgba(1, 1, 1, 0.8)
                                onOn_release: bar.fast_forward_3x()
                            }
                            Text {
                                anchors.right: parent.right
                                anchors.bottom: parent.bottom
                                text: "3"
                                font.bold: true
                                font.pixelSize: 12
                                color: bar.playback_speed === "3x" ? U.Colors.accent : "white"
                            }
                        }
                        Text {
                            objectName: "playback_time"
                            Layout.preferredWidth: 70
                            text: bar.elapsed_time_display
                            textFormat: Text.PlainText
                            font.bold: true
                            font.pixelSize: 16
                            color: "white"
                            horizontalAlignment: Text.AlignHCenter
                        }
                    }
                }
                Slider {
                    id: slider
                    objectName: "playback_slider"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 40
                    from: 0
                    to: 1
                    value: bar.playback_progress
                    Material.accent: U.Colors.accent
                    onPressedChanged: if (pressed) bar.seek_progress(value)
                    onMoved: bar.seek_progress(value)
                }
            }
        }
    }

    IconButton {
        objectName: "playback_expand"
        width: 45
        height: 45
        visible: !bar.blocked
        enabled: !bar.blocked
        // At the bar's top right inside it (the arrows beside or above the bar stay clear).
        x: bar.expanded ? bar.width - width : (bar.width - width) / 2
        y: bar.expanded ? 0 : bar.height - height
        text: U.Fonts.md(bar.expanded ? "arrow-collapse-down" : "arrow-expand-up")
        onOn_release: bar.expanded = !bar.expanded
    }
}
