// The one file that assembles the gauge type table (its rows and its lookup): every gauge kind's
// folder is reached from here (its look's row, its editor tabs, its style rows and channel
// readers), so the framework below the kinds names none of them. The rows' contract and the
// calls that read them are gauges/framework/gauge_factory.h.
#include "gauges/framework/gauge_factory.h"

#include "gauges/analog/analog_style.h"
#include "gauges/charts/heat_chart_gauge.h"
#include "gauges/charts/histogram_gauge.h"
#include "gauges/charts/line_chart_settings.h"
#include "gauges/customization/digital_gauge_text_values.h"
#include "gauges/customization/gauge_customization_view.h"
#include "gauges/customization/gauge_style_editor.h"
#include "gauges/customization/settings_tabs.h"
#include "gauges/digital/digital_style.h"
#include "gauges/linear/linear_style.h"
#include "gauges/map/map_lap_data.h"
#include "gauges/overview/overview_prefs.h"
#include "gauges/thermal/thermal_frames.h"

#include <QString>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmor::gauges {

namespace {

GaugeTab single_picker(std::string tab, bool color = true, bool deselectable = false) {
    return {std::move(tab), "SingleChannelSelectionView", make_tab_view<SingleChannelSelectionView>, color, deselectable};
}
GaugeTab multi_picker(std::string tab, bool color = true) {
    return {std::move(tab), "MultiChannelSelectionView", make_tab_view<MultiChannelSelectionView>, color, false};
}
// The map view's renderer follows the configuration's view mode.
QString map_view_look(const Json* config) {
    return get_map_view_mode(config) == VIEW_MODE_SATELLITE ? QStringLiteral("MapViewGauge") : QStringLiteral("TrackmapGauge");
}
// A settings tab of view type View, with the look of the same name.
template <typename View>
GaugeTab view_tab(std::string tab, std::string view) {
    return {std::move(tab), std::move(view), make_tab_view<View>};
}

const std::vector<GaugeType>& gauge_rows() {
    static const std::vector<std::string> time_distance{GaugeConfig::time_channel, GaugeConfig::distance_channel};
    static const std::vector<GaugeTab> map_tabs{view_tab<TrackCustomizationView>("Track", "TrackCustomizationView"),
                                                single_picker("Heat", false, true),
                                                view_tab<MapViewCustomizationView>("Settings", "MapViewCustomizationView")};
    // key, display name, look, editor tabs after "Gauge Type", preset channels, user channel
    // tabs, config-aware, style rows; in the order of the type list.
    static const std::vector<GaugeType> rows{
        {"Line Chart", "Line Chart", "LineChartGauge", {multi_picker("Channel")}, time_distance, {"Channel"}, false,
         LineChartSettings::rows},
        {"Time Gap", "Time Gap", "TimeGapGauge", {}, time_distance, {}},
        {"Heat Chart", "Heat Chart", "HeatChartGauge", {multi_picker("Channel", false)}, time_distance, {"Channel"}, false,
         HeatChartSettings::rows},
        {"Thermal Image", "Thermal Image", "ThermalImageGauge",
         {view_tab<ThermalImageCustomizationView>("Settings", "ThermalImageCustomizationView")}, {}, {"Settings"}, false, nullptr,
         nullptr, thermal_channels},
        {"Analog", "Analog", "AnalogGauge",
         {single_picker("Channel"), {"Settings", "AnalogGaugeCustomizationView", make_tab_view<AnalogGaugeCustomizationView>}}, {}, {"Channel"}, false,
         AnalogStyle::rows},
        {"Digital", "Digital", "DigitalGauge",
         {single_picker("Channel"), {"Text Values", "DigitalGaugeTextValues", make_tab_view<DigitalGaugeTextValues>},
          {"Settings", "DigitalGaugeCustomizationView", make_tab_view<DigitalGaugeCustomizationView>}},
         {}, {"Channel"}, false, DigitalStyle::rows},
        {"Lap Time", "Lap Time", "LapTimeGauge", {}, {"ElapsedTime", "PredTime", "LapTime", "CurrentLap", "LapCount"}, {}},
        {"Time Delta", "Time Delta", "TimeDeltaGauge", {}, {"LapDelta"}, {}},
        {"Raw Channels", "Raw Channels", "RawChannelsGauge", {}, {"*"}, {}},
        {"Bargraph", "Linear", "LinearGauge",
         {single_picker("Channel"), {"Settings", "LinearGaugeCustomizationView", make_tab_view<LinearGaugeCustomizationView>}}, {}, {"Channel"}, false,
         LinearStyle::rows},
        {"Scatter Plot", "Scatter Plot", "ScatterplotGauge",
         {single_picker("X Axis"), single_picker("Y Axis"), single_picker("Heat", false, true)}, {},
         {"X Axis", "Y Axis", "Heat"}},
        {"Histogram", "Histogram", "HistogramGauge", {single_picker("Channel")}, {}, {"Channel"}, false,
         HistogramSettings::rows},
        {"Video", "Video", "VideoGauge", {view_tab<VideoCustomizationView>("Settings", "VideoCustomizationView")}, {"ElapsedTime", "SessionTime"},
         {}},
        {"Map View", "Map View", "TrackmapGauge", map_tabs, GaugeConfig::position_channels, {"Heat"}, true, nullptr,
         map_view_look},
        // The old key of the map view: the same row, not offered.
        {"Track Map", "", "TrackmapGauge", map_tabs, GaugeConfig::position_channels, {"Heat"}, true, nullptr,
         map_view_look},
        {"Overview", "Overview", "OverviewGauge", {view_tab<OverviewCustomizationView>("Settings", "OverviewCustomizationView")}, {},
         {"Settings"}, false, nullptr, nullptr, overview_channels},
        {"Bitmap", "Bitmap", "BitmapGauge",
         {single_picker("Channel"), view_tab<BitmapCustomizationView>("Settings", "BitmapCustomizationView")}, {}, {"Channel"}},
        {"IMU", "IMU", "IMUGauge", {}, {"AccelX", "AccelY", "AccelZ", "Yaw", "Pitch", "Roll"}, {}},
    };
    return rows;
}

}  // namespace

const GaugeType* GaugeTable::find(std::string_view key) const {
    for (const GaugeType& row : *rows_)
        if (row.key == key) return &row;
    return nullptr;
}

const GaugeType& GaugeTable::at(std::string_view key) const {
    if (const GaugeType* row = find(key)) return *row;
    throw std::out_of_range("no gauge type " + std::string(key));
}

const GaugeTable& get_gauge_map() {
    static const GaugeTable table(gauge_rows());
    return table;
}

const std::vector<std::string>& gauge_type_keys() {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> out;
        for (const GaugeType& row : get_gauge_map()) out.push_back(row.key);
        return out;
    }();
    return keys;
}

}  // namespace velmor::gauges
