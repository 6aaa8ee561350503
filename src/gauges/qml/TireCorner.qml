pragma ComponentBehavior: Bound
import QtQuick
import Velmor.Gauges.Impl as T

// The tyre: its zones under the tyre picture and one label per zone, in the outer column
// for several zones, under the tyre for one. TireCornerLeft and TireCornerRight are the two
// sides.
Item {
    id: tire_corner
    // The gauge that keeps the zone labels' heat colours.
    property T.OverviewGauge overview
    property T.HeatmapCorner corner
    property bool left_side: true
    readonly property real side_w: (width - 10) * 0.5 / 1.2
    readonly property real tire_w: (width - 10) * 0.7 / 1.2
    readonly property int zone_count: corner ? corner.tire_zones : 0

    Item {
        id: side
        x: tire_corner.left_side ? 0 : tire_corner.tire_w + 10
        width: tire_corner.side_w
        height: tire_corner.height * 0.5 * 0.6
        y: (tire_corner.height - height) / 2
        visible: tire_corner.zone_count > 1
        Column {
            anchors.fill: parent
            Repeater {
                model: tire_corner.zone_count > 1 && tire_corner.corner ? tire_corner.corner.zones : []
                TireHeatLabel {
                    required property T.OverviewElement modelData
                    onFontChanged: tire_corner.overview?.keep_zone_label_colours(font)
                    Component.onCompleted: tire_corner.overview?.keep_zone_label_colours(font)
                    width: side.width
                    height: side.height / Math.max(1, tire_corner.zone_count)
                    element: modelData
                    horizontal_alignment: tire_corner.left_side ? Text.AlignRight : Text.AlignLeft
                }
            }
        }
    }
    Item {
        id: tire_block
        x: tire_corner.left_side ? tire_corner.side_w + 10 : 0
        width: tire_corner.tire_w
        height: tire_corner.height * 0.7
        y: (tire_corner.height - height) / 2
        T.TireHeatGauge {
            objectName: "tire"
            y: parent.height * 0.2
            width: parent.width
            height: parent.height * 0.8
            corner: tire_corner.corner
            direction: tire_corner.left_side ? "right-left" : "left-right"
        }
        TireHeatLabel {
            // Fed only while it shows: the label of a tyre of several zones is in the side column.
            readonly property T.OverviewElement zone: tire_corner.zone_count === 1 && tire_corner.corner
                                                      ? tire_corner.corner.first_zone : null
            visible: tire_corner.zone_count === 1
            onFontChanged: if (zone) tire_corner.overview?.keep_zone_label_colours(font)
            onZoneChanged: if (zone) tire_corner.overview?.keep_zone_label_colours(font)
            y: parent.height + parent.height * 0.2 * 0.125
            width: parent.width
            height: parent.height * 0.2 * 0.75
            element: zone
        }
    }
}
