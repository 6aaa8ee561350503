/*
 * Builds the table rows for five chart gauges, pairing each gauge's texts with its channel pickers
 * and its x channels, as a new vector on each call.
 */
#include "gauges/charts/chart_rows.h"

#include "gauges/customization/editor_tabs.h"
#include "gauges/framework/gauge_config.h"

namespace velmor::gauges::charts {

// Rows are filled by position, and the last list of each repeats the names given to its pickers,
// so the two change together.
std::vector<GaugeType> kind_rows() {
    const std::vector<std::string> time_distance{GaugeConfig::time_channel, GaugeConfig::distance_channel};
    return {
        {"Line Chart", "Line Chart", "LineChartGauge", {multi_picker("Channel")}, time_distance, {"Channel"}},
        {"Time Gap", "Time Gap", "TimeGapGauge", {}, time_distance, {}},
        {"Heat Chart", "Heat Chart", "HeatChartGauge", {multi_picker("Channel", false)}, time_distance, {"Channel"}},
        {"Scatter Plot", "Scatter Plot", "ScatterplotGauge",
         {single_picker("X Axis"), single_picker("Y Axis"), single_picker("Heat", false, true)}, {},
         {"X Axis", "Y Axis", "Heat"}},
        {"Histogram", "Histogram", "HistogramGauge", {single_picker("Channel")}, {}, {"Channel"}},
    };
}

}  // namespace velmor::gauges::charts
