/*
 * Describes the analog gauge to the gauge framework: kind_rows returns its one type, whose style
 * tab is built on ANALOG_EDITOR, which joins the rows of AnalogStyle to the angle limits of
 * AnalogGaugeEditor.
 */
#include "gauges/analog/analog_rows.h"

#include "gauges/analog/analog_gauge_editor.h"
#include "gauges/analog/analog_style.h"
#include "gauges/customization/editor_tabs.h"

#include <algorithm>

namespace velmor::gauges::analog {

namespace {

// ANALOG_EDITOR keeps this object's address, so it must live as long as the editor type does.
const AnalogGaugeEditor ANALOG_BEHAVIOR;

const StyleEditorType ANALOG_EDITOR{
    .type_key = "Analog",
    .title = QStringLiteral("Analog Gauge Editor"),
    .cache_key = QStringLiteral("analog_gauge_editor_popup"),
    .mapping_type = QStringLiteral("analog_gauge"),
    .mapping_type_friendly = QStringLiteral("Analog Gauge"),
    .rows = AnalogStyle::rows,
    .section_order = {"Drawing Range", "Background", "Ticks", "Major Ticks", "Value Ticks", "Minor Ticks",
                      "Central Value Marker", "Channel Name", "Needle", "Sweep", "Channel Alert Element"},
    .behavior = &ANALOG_BEHAVIOR,
    // The dial: a square.
    .preview_share = [](QSizeF area, const Json&) {
        // The shorter side decides, so the square fits: an area of 300 by 200 gives 200 by 200.
        const double side = std::min(area.width(), area.height());
        return QSizeF(side, side);
    },
    .flag_needs = tick_and_label_needs()};

}  // namespace

std::vector<GaugeType> kind_rows() {
    return {{"Analog", "Analog", "AnalogGauge", {single_picker("Channel"), style_tab<ANALOG_EDITOR>()}, {}, {"Channel"}, false,
             AnalogStyle::rows}};
}

}  // namespace velmor::gauges::analog
