#pragma once
// The line chart's settings under "Settings" -> "visual_settings", as descriptor rows: the x
// axis a new chart starts with ("time" or "distance"; the toggle changes it for the chart's
// life only).

#include "gauges/charts/chart_math.h"
#include "gauges/framework/style_descriptor.h"

namespace velmor::gauges {

struct LineChartSettings {
    LineChartMode x_axis = LineChartMode::TIME;

    static const StyleTable<LineChartSettings>& table();
    static const StyleRows& rows();
    // The settings of a gauge configuration.
    static LineChartSettings from_config(const Json& config);
};

}  // namespace velmor::gauges
