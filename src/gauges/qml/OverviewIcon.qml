import QtQuick
import Velmor.Gauges.Impl as T
import Velmor.Uix.Impl as U

// A sensor of the car, one of the panel's (EngineTemp, FuelLevel, ... each take theirs): its
// picture in its alert colour (grey while disabled) and its value over it.
OverviewPlaced {
    id: icon
    readonly property string pictures: "quorvane/uix/gauge/overview/"
    property T.OverviewPanel panel
    property T.OverviewElement sensor
    required property string picture
    property real label_cy: 0.5
    property real label_h_pct: 0.2
    property real font_pct: 1.0
    U.TintedPicture {
        anchors.fill: parent
        // No picture until the one given is set (a folder is no picture); an icon without one
        // (the engine's values) is its value alone.
        visible: icon.picture.length > 0
        source: icon.picture.length > 0 ? icon.pictures + icon.picture : ""
        color: icon.sensor && icon.sensor.enabled ? icon.sensor.color : Qt.rgba(0.5, 0.5, 0.5, 1)
    }
    OverviewFieldLabel {
        objectName: icon.sensor ? icon.sensor.key : ""
        width: parent.width
        height: parent.height * icon.label_h_pct
        y: parent.height * (1 - icon.label_cy) - height / 2
        size_pct: icon.font_pct
        element: icon.sensor
    }
}
