/*
 * Describes the linear gauge to the gauge framework: kind_rows returns its single entry, whose
 * style tab is driven by LINEAR_EDITOR. That description ties together the rows from LinearStyle,
 * the order of the editor's sections and the behaviour from LinearGaugeEditor.
 */
#include "gauges/linear/linear_rows.h"

#include "gauges/customization/editor_tabs.h"
#include "gauges/linear/linear_gauge_editor.h"
#include "gauges/linear/linear_style.h"

namespace velmor::gauges::linear {

namespace {

// LINEAR_EDITOR keeps a pointer to this object, so it has to live as long as that description
// does.
const LinearGaugeEditor LINEAR_BEHAVIOR;

const StyleEditorType LINEAR_EDITOR{
    .type_key = "Bargraph",
    .title = QStringLiteral("Linear Gauge Editor"),
    .cache_key = QStringLiteral("linear_gauge_editor_popup"),
    .mapping_type = QStringLiteral("linear_gauge"),
    .mapping_type_friendly = QStringLiteral("Linear Gauge"),
    .rows = LinearStyle::rows,
    .section_order = {"Displacement", "Background", "Custom font", "Ticks", "Major Ticks", "Value Ticks",
                      "Minor Ticks", "Central Value Marker", "Channel Name", "Needle", "Sweep", "Mask",
                      "Multiple Selections Grouping", "Channel Alert Element"},
    .behavior = &LINEAR_BEHAVIOR,
    // A bar lies along its orientation: half the area across it.
    .preview_share = [](QSizeF area, const Json& style) {
        // Comparing as Json lets an orientation that is not text count as horizontal instead of
        // throwing. An area of 400 by 300 gives 200 by 300 when vertical and 400 by 150 otherwise.
        const bool vertical = style.value("orientation", Json("horizontal")) == Json("vertical");
        return vertical ? QSizeF(area.width() / 2, area.height()) : QSizeF(area.width(), area.height() / 2);
    },
    .preview_centre_point = false,
    .flag_needs = tick_and_label_needs(),
    .scale_xy = true,
    .lap_divisors = {1, 1.5, 1.7, 1.9},
    .last_lap_leads = true};

}  // namespace

std::vector<GaugeType> kind_rows() {
    return {{"Bargraph", "Linear", "LinearGauge", {single_picker("Channel"), style_tab<LINEAR_EDITOR>()}, {}, {"Channel"}, false,
             LinearStyle::rows}};
}

}  // namespace velmor::gauges::linear
