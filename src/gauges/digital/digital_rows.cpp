#include "gauges/digital/digital_rows.h"

#include "gauges/customization/editor_tabs.h"
#include "gauges/digital/digital_gauge_text_values.h"
#include "gauges/digital/digital_style.h"

namespace velmor::gauges::digital {

namespace {

// The digital editor is the generic one: its row names no behaviour.
const StyleEditorType DIGITAL_EDITOR{
    .type_key = "Digital",
    .title = QStringLiteral("Digital Gauge Editor"),
    .cache_key = QStringLiteral("digital_gauge_editor_popup"),
    .mapping_type = QStringLiteral("digital_gauge"),
    .mapping_type_friendly = QStringLiteral("Digital Gauge"),
    .rows = DigitalStyle::rows,
    .section_order = {"Background", "Outline", "Channel Value", "Channel Name", "Channel Unit",
                      "Multiple Selections Grouping", "Channel Alert Element"},
    // The readout keeps its own test range; its tiles show the value from the last one back.
    .range_from_channel = false,
    .scale_xy = true,
    .lap_divisors = {1, 1.5, 1.7, 1.9},
    .last_lap_leads = true};

}  // namespace

std::vector<GaugeType> kind_rows() {
    return {{"Digital", "Digital", "DigitalGauge",
             {single_picker("Channel"), view_tab<DigitalGaugeTextValues>("Text Values", "DigitalGaugeTextValues"),
              style_tab<DIGITAL_EDITOR>()},
             {}, {"Channel"}, false, DigitalStyle::rows}};
}

}  // namespace velmor::gauges::digital
