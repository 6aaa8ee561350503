import QtQuick
import QtQuick.Controls
import Velmor.Uix.Impl as UI
import Velmor.Gauges.Impl as T

// One preset large: for a service preset its owner row and stars; the picture, the ratio and
// the notes. Everything shown of the preset and its owner is plain text.
T.PresetDetailView {
    id: view

    objectName: "preset_detail"

    Column {
        x: 10
        y: 10
        width: view.width - 20
        spacing: 15
        Row {
            objectName: "owner_row"
            visible: view.online
            height: 40
            width: parent.width
            spacing: 15
            Rectangle {
                width: 40
                height: 40
                radius: 5
                clip: true
                color: UI.Colors.items_background
                Image {
                    anchors.fill: parent
                    source: view.user_avatar_source
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                }
            }
            Text {
                objectName: "owner_name"
                width: parent.width - 40 - 30 - 30
                height: 40
                verticalAlignment: Text.AlignVCenter
                text: view.username
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 15
                color: UI.Colors.foreground
            }
            ToolButton {
                id: more
                objectName: "more_button"
                visible: view.preset_owner_type === "other"
                enabled: visible
                width: 30
                height: 40
                text: UI.Fonts.md("dots-vertical")
                font.family: UI.Fonts.material_family
                font.pixelSize: 20
                onClicked: view.request_report(more)
            }
        }
        Rectangle {
            width: parent.width
            height: Math.max(120, view.height - 10 - 15 * 3 - (view.online ? 55 : 0) - 30 - 100 - 20)
            radius: 10
            color: Qt.lighter(UI.Colors.items_background, 1.45)
            Image {
                id: picture
                anchors.fill: parent
                anchors.margins: 4
                source: view.preview_image_source
                fillMode: Image.PreserveAspectFit
                asynchronous: true
            }
            // A gauge style without a picture of its own: the style drawn on a gauge of its type.
            T.StylePresetPreview {
                objectName: "style_preset_preview"
                anchors.fill: parent
                anchors.margins: 12
                visible: picture.status !== Image.Ready
                detail: picture.status === Image.Ready ? null : view
            }
        }
        Row {
            height: 30
            spacing: 6
            PulseButtonStarRatingWidget {
                objectName: "detail_stars"
                visible: view.online
                rating: view.rating
                star_size: 20
                enabled: view.preset_owner_type === "other"
                onReleased: view.request_rate()
            }
            Text {
                objectName: "rating_text"
                visible: view.online
                text: view.rating.toFixed(1) + "  (" + view.rating_count + ")"
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: "#b3b3b3"
            }
            Rectangle {
                visible: view.highlight_text.length > 0
                width: ratio.implicitWidth + 8
                height: ratio.implicitHeight + 4
                radius: 3
                color: "#a1a1a1"
                Text {
                    id: ratio
                    x: 4
                    y: 2
                    text: view.highlight_text
                    textFormat: Text.PlainText
                    leftPadding: 19
                    Text {
                        y: 1
                        text: UI.Fonts.md("aspect-ratio")
                        font.family: UI.Fonts.material_family
                        font.pixelSize: 15
                        color: "#151515"
                    }
                    font.pixelSize: 15
                    color: "#151515"
                }
            }
        }
        ScrollView {
            width: parent.width
            height: 100
            clip: true
            Text {
                objectName: "notes"
                width: view.width - 30
                text: view.notes
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignJustify
                font.pixelSize: 14
                color: UI.Colors.foreground
            }
        }
    }
    FailedConnectionSnackbar {
        visible: view.connection_failed
        onRetry: view.retry()
    }
}
