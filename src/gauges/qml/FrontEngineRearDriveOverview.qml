import QtQuick
import Velmor.Gauges.Impl as T
import Velmor.Uix.Impl as U

// The middle of the car: differential, driver, engine, transmission and fuel cell.
Item {
    id: middle
    readonly property string pictures: "quorvane/uix/gauge/overview/"

    // A row of the engine: its glyph and two values. Each value is scaled to fill its box, so
    // the boxes lie a gap apart, and a gap after the glyph (as wide as its box needs): boxes
    // that met would glue the numbers together, or the glyph onto the first.
    component EngineRow: OverviewPlaced {
        id: engine_row
        property string glyph
        property bool glyph_shown
        property T.OverviewElement first
        property T.OverviewElement second
        readonly property real gap: height * 0.1
        readonly property real glyph_w: glyph_shown ? Math.max(height * 0.6, glyph_text.implicitWidth) + gap : 0
        readonly property real value_w: (width - glyph_w - gap) / 2
        w_pct: 1.0
        Row {
            anchors.fill: parent
            Text {
                id: glyph_text
                width: engine_row.glyph_w
                height: parent.height
                rightPadding: engine_row.gap
                visible: engine_row.glyph_shown
                font.family: U.Fonts.icon_family
                font.pixelSize: Math.max(1, height * 0.5)
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: U.Fonts.fa(engine_row.glyph)
            }
            OverviewFieldLabel {
                width: engine_row.value_w
                height: parent.height
                visible: engine_row.first !== null && engine_row.first.enabled
                element: engine_row.first
            }
            Item {
                width: engine_row.gap
                height: 1
            }
            OverviewFieldLabel {
                width: engine_row.value_w
                height: parent.height
                visible: engine_row.second !== null && engine_row.second.enabled
                element: engine_row.second
            }
        }
    }

    property T.OverviewPanel panel
    OverviewIcon {
        cx: 0.5; cy: 0.26; w_pct: 0.38; h_pct: 0.38
        sensor: middle.panel ? middle.panel.diff_temp : null
        picture: "front_rear_differential.png"
        label_cy: 0.46; label_h_pct: 0.1
    }
    OverviewPlaced {
        id: driver
        cx: 0.22; cy: 0.5; w_pct: 0.33; h_pct: 0.24
        U.TintedPicture {
            width: parent.width
            height: parent.height * 0.85
            source: middle.pictures + "helmet.png"
            color: Qt.rgba(0.5, 0.5, 0.5, 1)
        }
        OverviewIcon {
            cx: 0.5; cy: 0.35; w_pct: 0.78; h_pct: 0.78
            sensor: middle.panel ? middle.panel.heart_rate : null
            picture: "heart.png"
            label_cy: 0.55; label_h_pct: 0.14
        }
    }
    OverviewPlaced {
        id: engine
        cx: 0.5; cy: 0.85; w_pct: 0.56; h_pct: 0.58
        U.TintedPicture {
            objectName: "engine"
            anchors.fill: parent
            source: middle.pictures + "v_engine.png"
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
    OverviewIcon {
        cx: 0.5; cy: 0.63; w_pct: 0.28; h_pct: 0.26
        sensor: middle.panel ? middle.panel.trans_temp : null
        picture: "front_rear_transmission.png"
        label_cy: 0.55; label_h_pct: 0.2; font_pct: 0.7
    }
    OverviewIcon {
        cx: 0.5; cy: 0.085; w_pct: 1.0; h_pct: 0.14
        sensor: middle.panel ? middle.panel.fuel_level : null
        picture: "fuel_cell.png"
        // The number in the cell's lower part, its font 28% of the cell's height.
        label_cy: 0.3; label_h_pct: 1.0; font_pct: 0.28
    }
}
