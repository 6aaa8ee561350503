pragma ComponentBehavior: Bound
import QtQuick
import Velmor.Gauges.Impl as T
import Velmor.Uix.Impl as U

// The digital read-out's tiles: a rounded background (or the style's picture), the value in the
// centre, the name and unit at the top or bottom edge, and the outline broken behind those texts.
// The gauge computes every colour, size and text; the look only places them. The value, which
// changes with every sample, is a glyph text.
T.DigitalGauge {
    id: gauge

    implicitWidth: 200
    implicitHeight: 200

    Repeater {
        model: gauge.tiles
        Item {
            id: tile
            required property int index
            readonly property T.DigitalTile t: gauge.tile_at(index)
            readonly property real gapPad: 6
            x: t.rect.x
            y: t.rect.y
            width: t.rect.width
            height: t.rect.height

            Rectangle {
                anchors.fill: parent
                radius: tile.t.radius
                color: tile.t.background_color
                visible: tile.t.background_image.length === 0
            }
            Image {
                anchors.fill: parent
                visible: tile.t.background_image.length > 0
                source: tile.t.background_image
                fillMode: Image.PreserveAspectCrop
                smooth: true
            }

            // The outline is broken behind the top and bottom texts. On a plain opaque background
            // whose gaps lie on the straight edges, it is drawn whole and the gaps are painted
            // over in the background's colour (no clipping, so it batches with its neighbours);
            // otherwise it is drawn in four clipped quarters that leave the gaps out. A tile off
            // whole pixels has a soft outer edge that an opaque patch would harden, so it is
            // drawn in quarters too.
            readonly property real gapTop: topText.text.length > 0 ? topText.width * topText.scale / 2 + gapPad : 0
            readonly property real gapBottom: bottomText.text.length > 0 ? bottomText.width * bottomText.scale / 2 + gapPad : 0
            // How far down (up) from the top (bottom) edge the stroke reaches, with its soft edge.
            readonly property real strokeReach: 2 * t.thickness + 2
            readonly property bool coverable: t.background_image.length === 0 && t.background_color.a >= 1
                                              && Number.isInteger(t.rect.y) && Number.isInteger(t.rect.height)
                                              && strokeReach <= height / 2
                                              && width / 2 - Math.max(gapTop, gapBottom) >= t.radius + strokeReach
            readonly property bool whole: t.show_outline && coverable
            Rectangle {
                visible: tile.whole
                x: tile.t.thickness / 2
                y: tile.t.thickness / 2
                width: tile.width - tile.t.thickness
                height: tile.height - tile.t.thickness
                radius: Math.max(0, tile.t.radius - tile.t.thickness)
                color: "transparent"
                border.width: tile.t.thickness
                border.color: tile.t.outline_color
                antialiasing: true
            }
            Rectangle {
                visible: tile.whole && tile.gapTop > 0
                x: tile.width / 2 - tile.gapTop
                width: 2 * tile.gapTop
                height: tile.strokeReach
                color: tile.t.background_color
            }
            Rectangle {
                visible: tile.whole && tile.gapBottom > 0
                x: tile.width / 2 - tile.gapBottom
                y: tile.height - tile.strokeReach
                width: 2 * tile.gapBottom
                height: tile.strokeReach
                color: tile.t.background_color
            }
            Repeater {
                model: tile.t.show_outline && !tile.coverable ? 4 : 0
                Item {
                    id: quarter
                    required property int index
                    readonly property bool upper: index < 2
                    readonly property bool leftSide: index % 2 === 0
                    readonly property real gapHalf: upper ? tile.gapTop : tile.gapBottom
                    x: leftSide ? 0 : tile.width / 2 + gapHalf
                    y: upper ? 0 : tile.height / 2
                    width: tile.width / 2 - gapHalf
                    height: tile.height / 2
                    clip: true
                    // Read once here: a quarter outlives its tile's data while the tiles are replaced.
                    readonly property real thick: tile.t ? tile.t.thickness : 1
                    readonly property real corner: tile.t ? tile.t.radius : 0
                    readonly property color stroke: tile.t ? tile.t.outline_color : "transparent"
                    Rectangle {
                        x: quarter.thick / 2 - quarter.x
                        y: quarter.thick / 2 - quarter.y
                        width: tile.width - quarter.thick
                        height: tile.height - quarter.thick
                        radius: Math.max(0, quarter.corner - quarter.thick)
                        color: "transparent"
                        border.width: quarter.thick
                        border.color: quarter.stroke
                        antialiasing: true
                    }
                }
            }

            U.GlyphText {
                objectName: "value"
                anchors.centerIn: parent
                feed: tile.t.value_feed
                color: tile.t.value_color
                font.pixelSize: tile.t.value_px
                scale: Math.min(1, Math.max(0, tile.width - 5 * tile.t.thickness) / Math.max(1, implicitWidth))
            }
            Text {
                id: topText
                objectName: "top"
                anchors.top: parent.top
                anchors.horizontalCenter: parent.horizontalCenter
                text: tile.t.top_text
                textFormat: Text.RichText
                transformOrigin: Item.Top
                scale: Math.min(1, Math.max(0, tile.width - 5 * tile.t.thickness) / Math.max(1, implicitWidth))
                // No links in it: no hover walk to it on every frame.
                U.NoHover {}
            }
            Text {
                id: bottomText
                objectName: "bottom"
                anchors.bottom: parent.bottom
                anchors.horizontalCenter: parent.horizontalCenter
                text: tile.t.bottom_text
                textFormat: Text.RichText
                transformOrigin: Item.Bottom
                scale: Math.min(1, Math.max(0, tile.width - 5 * tile.t.thickness) / Math.max(1, implicitWidth))
                // No links in it: no hover walk to it on every frame.
                U.NoHover {}
            }
        }
    }
}
