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
                                overview: gauge
                            }
                            HeatmapCornerLeft {
                                width: parent.width
                                height: (parent.height - 10) / 2
                                corner: cell.modelData.lr
                                overview: gauge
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
                                overview: gauge
                            }
                            HeatmapCornerRight {
                                width: parent.width
                                height: (parent.height - 10) / 2
                                corner: cell.modelData.rr
                                overview: gauge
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
