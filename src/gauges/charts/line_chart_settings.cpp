/*
 * Keeps the line chart's starting x axis in step with its JSON text through one table row, which
 * holds both the reading and the writing function.
 */
#include "gauges/charts/line_chart_settings.h"

#include "gauges/framework/gauge_config.h"

namespace velmor::gauges {

const StyleTable<LineChartSettings>& LineChartSettings::table() {
    static const StyleTable<LineChartSettings> t(
        "LineChartGauge",
        {
            {{"x_axis", style_text_choice({"time", "distance"}).in("Chart", "X axis")},
             [](const Json& v, LineChartSettings& s) {
                 // Anything other than "distance" becomes time here, so the function has no
                 // failing case and reports success for each value it is given.
                 s.x_axis = v == "distance" ? LineChartMode::DISTANCE : LineChartMode::TIME;
                 return true;
             },
             [](const LineChartSettings& s) {
                 return Json(s.x_axis == LineChartMode::DISTANCE ? "distance" : "time");
             }},
        });
    return t;
}

const StyleRows& LineChartSettings::rows() { return table().rows; }

LineChartSettings LineChartSettings::from_config(const Json& config) {
    return table().from_json(config_at(config, {"Settings", "visual_settings"}));
}

}  // namespace velmor::gauges
