import QtQuick
import Velmor.Gauges.Impl as T
import Velmor.Uix.Impl as U

// The engine: its picture in the engine's colour and two rows of sensors over it, the coolant's
// (temperature, pressure) and the oil's, each after its glyph.
OverviewPlaced {
    id: engine
    readonly property string pictures: "quorvane/uix/gauge/overview/"
    property T.OverviewPanel panel

    // A row of the engine: its glyph and two values. Each value is scaled to fill its box, so
    // the boxes lie a gap apart, and a gap after the glyph (as wide as its box needs): boxes
    // that met would glue the numbers together, or the glyph onto the first.
    component EngineRow: OverviewPlaced {
        id: engine_row
        property string glyph
        property bool glyph_shown
        readonly property real gap: height * 0.1
        readonly property real glyph_w: glyph_shown ? Math.max(height * 0.6, glyph_text.implicitWidth) + gap : 0
        readonly property real value_w: (width - glyph_w - gap) / 2
        // The two values and the gap between them.
        default property alias values: values_row.data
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
            Row {
                id: values_row
                height: parent.height
            }
        }
    }

    U.TintedPicture {
        objectName: "engine"
        anchors.fill: parent
        source: engine.pictures + "v_engine.png"
        color: engine.panel ? engine.panel.engine_color : Qt.rgba(0.5, 0.5, 0.5, 1)
    }
    EngineRow {
        id: upper
        cy: 0.605; h_pct: 0.24
        glyph: "water"
        glyph_shown: engine.panel !== null && engine.panel.upper_engine_glyph
        EngineTemp {
            panel: engine.panel
            width: upper.value_w
            height: upper.height
        }
        Item {
            width: upper.gap
            height: 1
        }
        CoolantPress {
            panel: engine.panel
            width: upper.value_w
            height: upper.height
        }
    }
    EngineRow {
        id: lower
        cy: 0.37; h_pct: 0.18
        glyph: "oil-can"
        glyph_shown: engine.panel !== null && engine.panel.lower_engine_glyph
        OilTempIcon {
            panel: engine.panel
            width: lower.value_w
            height: lower.height
        }
        Item {
            width: lower.gap
            height: 1
        }
        OilPressIcon {
            panel: engine.panel
            width: lower.value_w
            height: lower.height
        }
    }
}
