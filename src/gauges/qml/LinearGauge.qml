pragma ComponentBehavior: Bound
import QtQuick
import Velmor.Gauges.Impl as T
import Velmor.Uix.Impl as U

// The linear gauge's bar tiles. Every tile is drawn as a horizontal bar in its own frame; a
// vertical gauge turns the whole grid a quarter counter-clockwise (the bar then runs bottom to
// top) and turns each text back so that it reads upright. The gauge computes every position.
// The value, which changes with every sample, is a glyph text, and the needle and the sweep's
// active part follow it from C++ (span parts, drawn across a span given by a uniform); the labels
// are Text.
T.LinearGauge {
    id: gauge

    implicitWidth: 300
    implicitHeight: 120

    // A text's frame so that its upright box of (along, across) lands at (bx, by).
    component BarText: Text {
        property bool turned: false
        property real bx: 0
        property real by: 0
        readonly property real along: turned ? height : width
        readonly property real across: turned ? width : height
        x: bx + along / 2 - width / 2
        y: by + across / 2 - height / 2
        rotation: turned ? 90 : 0
        textFormat: Text.PlainText
    }
    component BarValue: U.GlyphText {
        property bool turned: false
        property real bx: 0
        property real by: 0
        readonly property real along: turned ? height : width
        readonly property real across: turned ? width : height
        x: bx + along / 2 - width / 2
        y: by + across / 2 - height / 2
        rotation: turned ? 90 : 0
    }

    Item {
        id: grid
        width: gauge.vertical ? gauge.height : gauge.width
        height: gauge.vertical ? gauge.width : gauge.height
        transform: [
            Rotation { angle: gauge.vertical ? -90 : 0 },
            Translate { y: gauge.vertical ? gauge.height : 0 }
        ]

        Repeater {
            model: gauge.tiles  // a replaced tile is a new delegate
            Item {
                id: tile
                required property int index
                readonly property T.LinearTile t: gauge.tile_at(index)
                readonly property bool masked: t.mask_track.length > 0
                x: t.rect.x
                y: t.rect.y
                width: t.rect.width
                height: t.rect.height

                Rectangle {
                    anchors.fill: parent
                    visible: tile.t.background_image.length === 0
                    color: tile.t.background_color
                }
                Image {
                    anchors.fill: parent
                    visible: tile.t.background_image.length > 0
                    source: tile.t.background_image
                }

                // The sweep: a track along the bar and the active part between zero and the value.
                Rectangle {
                    visible: tile.t.sweep_shown && !tile.masked
                    y: tile.t.sweep_y
                    width: tile.width
                    height: tile.t.sweep_thickness
                    color: tile.t.track_color
                }
                Image {
                    anchors.fill: parent
                    visible: tile.t.sweep_shown && tile.masked
                    source: tile.t.mask_track
                }
                // The active part, between zero and the value: drawn across the span the gauge
                // sets from C++ (in the vertex shader: a new value moves no item).
                U.SpanRect {
                    objectName: "active"
                    visible: tile.t.sweep_shown && !tile.masked
                    feed: tile.t.active_feed
                    y: tile.t.sweep_y
                    width: tile.width
                    height: tile.t.sweep_thickness
                    color: tile.t.active_color
                    antialiasing: true
                    glow_color: tile.t.sweep_glow ? Qt.rgba(tile.t.active_color.r, tile.t.active_color.g, tile.t.active_color.b, 0.45)
                                                  : "transparent"
                    glow_reach: 20
                }
                U.SpanPicture {
                    visible: tile.t.sweep_shown && tile.masked
                    feed: tile.t.active_feed
                    width: tile.width
                    height: tile.height
                    source: tile.t.mask_active
                }

                Repeater {
                    model: tile.t.minors
                    Rectangle {
                        required property var modelData
                        x: modelData.x
                        y: modelData.y
                        width: modelData.w
                        height: modelData.h
                        color: modelData.color
                    }
                }
                Repeater {
                    model: tile.t.majors
                    Rectangle {
                        required property var modelData
                        x: modelData.x
                        y: modelData.y
                        width: modelData.w
                        height: modelData.h
                        color: modelData.color
                    }
                }
                Repeater {
                    model: tile.t.labels
                    BarText {
                        required property var modelData
                        turned: modelData.turned
                        bx: modelData.pos - along / 2
                        by: modelData.h - Math.min(modelData.h - across, Math.max(0, modelData.lift)) - across
                        text: modelData.text
                        color: modelData.color
                        font.family: modelData.font
                        font.pixelSize: modelData.px
                    }
                }

                // Centred on the value from C++ (moved in the vertex shader), anywhere along the bar.
                U.SpanPicture {
                    objectName: "needle"
                    visible: tile.t.needle_image.length > 0
                    feed: tile.t.needle_feed
                    fit: U.SpanPicture.Centre
                    y: tile.t.needle_foot - height
                    width: tile.width
                    height: tile.t.needle_size.height
                    picture_width: tile.t.needle_size.width
                    source: tile.t.needle_image
                }

                BarValue {
                    objectName: "value"
                    turned: gauge.vertical
                    font.family: gauge.font_family
                    bx: (tile.width - along) * tile.t.value_offset.x
                    by: (tile.height - across) * (1 - tile.t.value_offset.y)
                    feed: tile.t.value_feed
                    color: tile.t.value_color
                    font.pixelSize: tile.t.value_px
                }
                BarText {
                    objectName: "name"
                    turned: gauge.vertical
                    font.family: gauge.font_family
                    bx: (tile.width - along) * tile.t.name_offset.x
                    by: (tile.height - across) * (1 - tile.t.name_offset.y)
                    text: tile.t.name_text
                    color: tile.t.name_color
                    font.pixelSize: tile.t.name_px
                }
            }
        }
    }
}
