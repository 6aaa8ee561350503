pragma ComponentBehavior: Bound
import QtQuick
import Velmor.Gauges.Impl as T
import Velmor.Uix.Impl as U

// The overview: one car panel per lap in a grid (5 apart), each a square as large as the
// smaller side of its cell: the car's shadow, the left and right wheel columns and the middle of
// the car with its sensors. Positions of the middle are fractions measured from the bottom, as
// the layout is drawn; values that change with every sample are labels the car's label layer draws.
T.OverviewGauge {
    id: gauge

    implicitWidth: 400
    implicitHeight: 400

    readonly property string pictures: "quorvane/uix/gauge/overview/"

    // A value that changes with every sample: bold, fitted inside its box by scale. The label
    // only places it: the car's label layer (OverviewLabels) draws the texts of all its labels.
    component ValueText: T.OverviewLabel {
        property real size_pct: 1.0
        font.family: U.Fonts.regular_family
        font.bold: true
        font.pixelSize: Math.max(1, height * size_pct)
        color: "black"
        horizontal_alignment: Text.AlignHCenter
    }

    // A picture at a centre given from the bottom left, as a fraction of the parent.
    component Placed: Item {
        property real cx: 0.5
        property real cy: 0.5
        property real w_pct: 1
        property real h_pct: 1
        width: parent ? parent.width * w_pct : 0
        height: parent ? parent.height * h_pct : 0
        x: parent ? parent.width * cx - width / 2 : 0
        y: parent ? parent.height * (1 - cy) - height / 2 : 0
    }

    // A sensor: its picture in its alert colour (grey while disabled) and its value over it.
    component SensorIcon: Placed {
        id: icon
        property T.OverviewElement sensor
        property string picture
        property real label_cy: 0.5
        property real label_h_pct: 0.2
        property real font_pct: 1.0
        U.TintedPicture {
            anchors.fill: parent
            source: gauge.pictures + icon.picture
            color: icon.sensor && icon.sensor.enabled ? icon.sensor.color : Qt.rgba(0.5, 0.5, 0.5, 1)
        }
        ValueText {
            objectName: icon.sensor ? icon.sensor.key : ""
            width: parent.width
            height: parent.height * icon.label_h_pct
            y: parent.height * (1 - icon.label_cy) - height / 2
            size_pct: icon.font_pct
            element: icon.sensor
        }
    }

    // The tyre: its zones under the tyre picture and one label per zone, in the outer column
    // for several zones, under the tyre for one.
    component TireCorner: Item {
        id: tire_corner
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
                    ValueText {
                        required property T.OverviewElement modelData
                        objectName: "zone_label"
                        onFontChanged: gauge.keep_zone_label_colours(font)
                        Component.onCompleted: gauge.keep_zone_label_colours(font)
                        width: side.width
                        height: side.height / Math.max(1, tire_corner.zone_count)
                        element: modelData
                        element_color: true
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
            ValueText {
                objectName: "zone_label"
                // Fed only while it shows: the label of a tyre of several zones is in the side column.
                readonly property T.OverviewElement zone: tire_corner.zone_count === 1 && tire_corner.corner
                                                          ? tire_corner.corner.first_zone : null
                visible: tire_corner.zone_count === 1
                onFontChanged: if (zone) gauge.keep_zone_label_colours(font)
                onZoneChanged: if (zone) gauge.keep_zone_label_colours(font)
                y: parent.height + parent.height * 0.2 * 0.125
                width: parent.width
                height: parent.height * 0.2 * 0.75
                element: zone
                element_color: true
            }
        }
    }

    // The brake block and its value, written towards the middle of the car.
    component BrakeCorner: Item {
        id: brake_corner
        property T.HeatmapCorner corner
        property bool align_left: true
        T.BrakeHeatGauge {
            objectName: "brake"
            width: parent.width * 0.5
            height: parent.height * 0.3
            anchors.centerIn: parent
            element: brake_corner.corner ? brake_corner.corner.brake : null
        }
        ValueText {
            objectName: "brake_label"
            width: parent.width * 2.5
            height: parent.height * 0.2
            x: parent.width * (brake_corner.align_left ? 2.2 : -1.2) + parent.width / 2 - width / 2
            y: (parent.height - height) / 2
            size_pct: 0.9
            horizontal_alignment: brake_corner.align_left ? Text.AlignLeft : Text.AlignRight
            visible: brake_corner.corner !== null && brake_corner.corner.brake.enabled
            element: brake_corner.corner ? brake_corner.corner.brake : null
            color: "white"
        }
    }

    // The tyre pressure: the value over its units, both centred.
    component TirePressureLabel: Placed {
        id: pressure_label
        property T.OverviewElement element
        h_pct: 0.18
        visible: element !== null && element.enabled
        Column {
            anchors.fill: parent
            ValueText {
                objectName: "pressure"
                width: parent.width
                height: parent.height / 2
                size_pct: 0.9
                element: pressure_label.element
            }
            Text {
                width: parent.width
                height: parent.height / 2
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                textFormat: Text.PlainText
                font.bold: true
                font.pixelSize: Math.max(1, height * 0.9)
                text: pressure_label.element ? pressure_label.element.units : ""
            }
        }
    }

    component HeatmapCornerLeft: Item {
        id: left_corner
        property T.HeatmapCorner corner
        TireCorner {
            width: (parent.width - 10) * 0.8
            height: parent.height
            corner: left_corner.corner
            left_side: true
        }
        BrakeCorner {
            x: (parent.width - 10) * 0.8 + 10
            width: (parent.width - 10) * 0.2
            height: parent.height
            corner: left_corner.corner
            align_left: true
        }
        TirePressureLabel {
            cx: 0.55
            element: left_corner.corner ? left_corner.corner.pressure : null
        }
    }

    component HeatmapCornerRight: Item {
        id: right_corner
        property T.HeatmapCorner corner
        BrakeCorner {
            width: (parent.width - 10) * 0.2
            height: parent.height
            corner: right_corner.corner
            align_left: false
        }
        TireCorner {
            x: (parent.width - 10) * 0.2 + 10
            width: (parent.width - 10) * 0.8
            height: parent.height
            corner: right_corner.corner
            left_side: false
        }
        TirePressureLabel {
            cx: 0.45
            element: right_corner.corner ? right_corner.corner.pressure : null
        }
    }

    // A row of the engine: its glyph and two values. Each value is scaled to fill its box, so
    // the boxes lie a gap apart: boxes that met would glue the two numbers together.
    component EngineRow: Placed {
        id: engine_row
        property string glyph
        property bool glyph_shown
        property T.OverviewElement first
        property T.OverviewElement second
        readonly property real gap: height * 0.1
        readonly property real value_w: (width - height * 0.6 - gap) / 2
        w_pct: 1.0
        Row {
            anchors.fill: parent
            Text {
                width: parent.height * 0.6
                height: parent.height
                visible: engine_row.glyph_shown
                font.family: U.Fonts.icon_family
                font.pixelSize: Math.max(1, height * 0.5)
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: U.Fonts.fa(engine_row.glyph)
            }
            ValueText {
                width: engine_row.value_w
                height: parent.height
                visible: engine_row.first !== null && engine_row.first.enabled
                element: engine_row.first
            }
            Item {
                width: engine_row.gap
                height: 1
            }
            ValueText {
                width: engine_row.value_w
                height: parent.height
                visible: engine_row.second !== null && engine_row.second.enabled
                element: engine_row.second
            }
        }
    }

    // The middle of the car: differential, driver, engine, transmission and fuel cell.
    component FrontEngineRearDriveOverview: Item {
        id: middle
        property T.OverviewPanel panel
        SensorIcon {
            cx: 0.5; cy: 0.26; w_pct: 0.38; h_pct: 0.38
            sensor: middle.panel ? middle.panel.diff_temp : null
            picture: "front_rear_differential.png"
            label_cy: 0.46; label_h_pct: 0.1
        }
        Placed {
            id: driver
            cx: 0.22; cy: 0.5; w_pct: 0.33; h_pct: 0.24
            U.TintedPicture {
                width: parent.width
                height: parent.height * 0.85
                source: gauge.pictures + "helmet.png"
                color: Qt.rgba(0.5, 0.5, 0.5, 1)
            }
            SensorIcon {
                cx: 0.5; cy: 0.35; w_pct: 0.78; h_pct: 0.78
                sensor: middle.panel ? middle.panel.heart_rate : null
                picture: "heart.png"
                label_cy: 0.55; label_h_pct: 0.14
            }
        }
        Placed {
            id: engine
            cx: 0.5; cy: 0.85; w_pct: 0.56; h_pct: 0.58
            U.TintedPicture {
                objectName: "engine"
                anchors.fill: parent
                source: gauge.pictures + "v_engine.png"
                color: middle.panel ? middle.panel.engine_color : Qt.rgba(0.5, 0.5, 0.5, 1)
            }
            EngineRow {
                cy: 0.605; h_pct: 0.24
                glyph: "water"
                glyph_shown: middle.panel !== null && middle.panel.upper_engine_glyph
                first: middle.panel ? middle.panel.engine_temp : null
                second: middle.panel ? middle.panel.coolant_press : null
            }
            EngineRow {
                cy: 0.37; h_pct: 0.18
                glyph: "oil-can"
                glyph_shown: middle.panel !== null && middle.panel.lower_engine_glyph
                first: middle.panel ? middle.panel.oil_temp : null
                second: middle.panel ? middle.panel.oil_press : null
            }
        }
        SensorIcon {
            cx: 0.5; cy: 0.63; w_pct: 0.28; h_pct: 0.26
            sensor: middle.panel ? middle.panel.trans_temp : null
            picture: "front_rear_transmission.png"
            label_cy: 0.55; label_h_pct: 0.2; font_pct: 0.7
        }
        SensorIcon {
            cx: 0.5; cy: 0.085; w_pct: 1.0; h_pct: 0.14
            sensor: middle.panel ? middle.panel.fuel_level : null
            picture: "fuel_cell.png"
            label_cy: 0.3; label_h_pct: 0.6
        }
    }

    // The texts of a part of the car, drawn right after it: the left wheels' lie under the
    // middle's pictures.
    component CarLabels: T.OverviewLabels {
        objectName: "labels"
        anchors.fill: parent
    }

    // The cars in rows of gauge.columns, left to right and top to bottom, each cell placed by
    // its index (so a change of the lap count never asks a grid for more cells than it has).
    Item {
        id: grid
        anchors.fill: parent
        readonly property real spacing: 5
        Repeater {
            model: gauge.panels
            Item {
                id: cell
                required property T.OverviewPanel modelData
                required property int index
                readonly property int columns: Math.max(1, gauge.columns)
                width: Math.max(0, (grid.width - grid.spacing * (gauge.columns - 1)) / Math.max(1, gauge.columns))
                height: Math.max(0, (grid.height - grid.spacing * (gauge.rows - 1)) / Math.max(1, gauge.rows))
                x: (index % columns) * (width + grid.spacing)
                y: Math.floor(index / columns) * (height + grid.spacing)
                Item {
                    id: car
                    readonly property real side: Math.min(cell.width, cell.height)
                    width: side
                    height: side
                    anchors.centerIn: parent
                    U.TintedPicture {
                        anchors.fill: parent
                        source: gauge.pictures + "car_shadow.png"
                        color: Qt.rgba(0.3, 0.3, 0.3, 1)
                    }
                    Item {
                        id: body
                        y: 5
                        width: car.width
                        height: Math.max(0, car.height - 10)
                        readonly property real wheel_w: width * 0.2 / 0.7
                        // The tyres' and brakes' heat, under everything of the car but its shadow.
                        T.OverviewHeatBlocks {
                            objectName: "heat_blocks"
                            anchors.fill: parent
                            panel: cell.modelData
                        }
                        Column {
                            id: left_wheels
                            width: body.wheel_w
                            height: body.height
                            spacing: 10
                            HeatmapCornerLeft {
                                width: parent.width
                                height: (parent.height - 10) / 2
                                corner: cell.modelData.lf
                            }
                            HeatmapCornerLeft {
                                width: parent.width
                                height: (parent.height - 10) / 2
                                corner: cell.modelData.lr
                            }
                        }
                        CarLabels { panel: cell.modelData; source: left_wheels }
                        FrontEngineRearDriveOverview {
                            x: body.wheel_w
                            width: body.width * 0.3 / 0.7
                            height: body.height
                            panel: cell.modelData
                        }
                        Column {
                            x: body.width - body.wheel_w
                            width: body.wheel_w
                            height: body.height
                            spacing: 10
                            HeatmapCornerRight {
                                width: parent.width
                                height: (parent.height - 10) / 2
                                corner: cell.modelData.rf
                            }
                            HeatmapCornerRight {
                                width: parent.width
                                height: (parent.height - 10) / 2
                                corner: cell.modelData.rr
                            }
                        }
                        // The rest: the middle's and the right wheels' texts.
                        CarLabels { panel: cell.modelData }
                    }
                }
            }
        }
    }
}
