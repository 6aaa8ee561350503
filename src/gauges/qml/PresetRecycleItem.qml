import QtQuick
import QtQuick.Controls
import Velmor.Uix.Impl as UI
import Velmor.Gauges.Impl as T

// One preset of a list: its picture, name, ratio, stars (service presets) and notes; a "more"
// button on another user's preset. Everything shown of the preset is plain text.
Item {
    id: row

    required property int index
    required property string name
    required property string highlight_text
    required property string notes
    required property double rating
    required property double rating_count
    required property url preview_image_source
    required property string preset_owner_type
    required property bool online
    property T.PresetListOwner owner: null

    objectName: "preset_row"
    height: 150

    Rectangle {
        anchors.fill: parent
        radius: 6
        color: press.pressed ? UI.Colors.items_hover : UI.Colors.items_background
    }
    MouseArea {
        id: press
        anchors.fill: parent
        onReleased: if (row.owner) row.owner.select_row(row.index)
    }
    Rectangle {
        id: picture
        x: 15
        y: 15
        width: Math.min(row.width * 0.3, 150)
        height: row.height - 30
        radius: 10
        color: Qt.lighter(UI.Colors.items_background, 1.15)
        Image {
            id: image
            anchors.fill: parent
            source: row.preview_image_source
            fillMode: Image.PreserveAspectFit
            asynchronous: true
        }
        // A gauge style without a picture of its own (or whose picture does not load): the
        // style drawn on a gauge of its type.
        T.StylePresetPreview {
            objectName: "style_preset_preview"
            anchors.fill: parent
            anchors.margins: 8
            visible: image.status !== Image.Ready
            owner: row.owner
            preset_index: image.status === Image.Ready ? -1 : row.index
        }
    }
    Column {
        x: picture.x + picture.width + 15
        y: 15
        width: row.width - x - 50
        spacing: 5
        Text {
            objectName: "preset_name"
            width: parent.width
            text: row.name
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: 16
            color: UI.Colors.foreground
        }
        Rectangle {
            visible: row.highlight_text.length > 0
            width: ratio.implicitWidth + 8
            height: ratio.implicitHeight + 4
            radius: 3
            color: "#a1a1a1"
            Text {
                id: ratio
                x: 4
                y: 2
                text: row.highlight_text
                textFormat: Text.PlainText
                leftPadding: 18
                Text {
                    y: 1
                    text: UI.Fonts.md("aspect-ratio")
                    font.family: UI.Fonts.material_family
                    font.pixelSize: 14
                    color: "#151515"
                }
                font.pixelSize: 14
                color: "#151515"
            }
        }
        Row {
            visible: row.online
            spacing: 6
            PulseButtonStarRatingWidget {
                rating: row.rating
                star_size: 17
                enabled: row.preset_owner_type === "other"
                onReleased: if (row.owner) row.owner.rate_row(row.index)
            }
            Text {
                text: row.rating.toFixed(1) + "  (" + row.rating_count + ")"
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: "#b3b3b3"
            }
        }
        Text {
            width: parent.width
            text: row.notes
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: 13
            color: "#b3b3b3"
        }
    }
    ToolButton {
        id: more
        objectName: "more_button"
        visible: row.preset_owner_type === "other"
        enabled: visible
        x: row.width - width - 5
        y: 5
        width: 30
        height: 30
        text: UI.Fonts.md("dots-vertical")
        font.family: UI.Fonts.material_family
        font.pixelSize: 20
        onClicked: if (row.owner) row.owner.report_row(row.index, more)
    }
    Text {
        x: row.width - 35
        anchors.verticalCenter: parent.verticalCenter
        width: 35
        text: UI.Fonts.md("chevron-right")
        font.family: UI.Fonts.material_family
        font.pixelSize: 28
        color: UI.Colors.items_icon
    }
}
