// The one file that assembles the gauge type table (its rows and its lookup): every gauge kind's
// folder is reached from here (its look's row, its editor tabs, its style rows and channel
// readers), so the framework below the kinds names none of them. The rows' contract and the
// calls that read them are gauges/framework/gauge_factory.h.
#include "gauges/framework/gauge_factory.h"

#include "gauges/analog/analog_style.h"
#include "gauges/charts/heat_chart_gauge.h"
#include "gauges/charts/histogram_gauge.h"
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
// The "Settings" tab of a panel type: a PanelCustomizationView (or a subclass with behaviour)
// over the type's settings, with the look named view.
template <const PanelSettings& (*Panel)(), typename View = PanelCustomizationView>
GaugeTab panel_tab(std::string view) {
    return {.tab = "Settings", .view = std::move(view), .make = make_panel_tab_view<View, Panel>, .panel = Panel};
}

// The style editors of the styled types: what each shows and does beyond its rows.
const std::vector<StyleFlagNeed> TICK_AND_LABEL_NEEDS{
    {"show_minor_ticks", "show_major_ticks", QStringLiteral("To display 'minor ticks' you need to enable 'major ticks'")},
    {"show_central_channel_unit", "show_central_channel_name",
     QStringLiteral("The channel name needs to be enabled to display the unit")}};
const AnalogGaugeEditor ANALOG_BEHAVIOR;
const LinearGaugeEditor LINEAR_BEHAVIOR;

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
        const double side = std::min(area.width(), area.height());
        return QSizeF(side, side);
    },
    .flag_needs = TICK_AND_LABEL_NEEDS};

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
        const bool vertical = style.value("orientation", Json("horizontal")) == Json("vertical");
        return vertical ? QSizeF(area.width() / 2, area.height()) : QSizeF(area.width(), area.height() / 2);
    },
    .preview_centre_point = false,
    .flag_needs = TICK_AND_LABEL_NEEDS,
    .scale_xy = true,
    .lap_divisors = {1, 1.5, 1.7, 1.9},
    .last_lap_leads = true};

// The "Settings" tab of a styled type: one view, given the type's editor.
template <const StyleEditorType& Editor>
GaugeTab style_tab() {
    return {.tab = "Settings", .view = "GaugeStyleCustomizationView", .make = style_tab_view<Editor>, .style_editor = &Editor};
}

const std::vector<GaugeType>& gauge_rows() {
    static const std::vector<std::string> time_distance{GaugeConfig::time_channel, GaugeConfig::distance_channel};
    static const std::vector<GaugeTab> map_tabs{view_tab<TrackCustomizationView>("Track", "TrackCustomizationView"),
                                                single_picker("Heat", false, true),
                                                panel_tab<MapViewSettings::panel, MapViewCustomizationView>("MapViewCustomizationView")};
    // key, display name, look, editor tabs after "Gauge Type", preset channels, user channel
    // tabs, config-aware, style rows; in the order of the type list.
    static const std::vector<GaugeType> rows{
        {"Line Chart", "Line Chart", "LineChartGauge", {multi_picker("Channel")}, time_distance, {"Channel"}},
        {"Time Gap", "Time Gap", "TimeGapGauge", {}, time_distance, {}},
        {"Heat Chart", "Heat Chart", "HeatChartGauge", {multi_picker("Channel", false)}, time_distance, {"Channel"}},
        {"Thermal Image", "Thermal Image", "ThermalImageGauge",
         {panel_tab<ThermalPrefs::panel, ThermalImageCustomizationView>("ThermalImageCustomizationView")}, {}, {"Settings"}, false, nullptr,
         nullptr, thermal_channels},
        {"Analog", "Analog", "AnalogGauge",
         {single_picker("Channel"), style_tab<ANALOG_EDITOR>()}, {}, {"Channel"}, false,
         AnalogStyle::rows},
        {"Digital", "Digital", "DigitalGauge",
         {single_picker("Channel"), {"Text Values", "DigitalGaugeTextValues", make_tab_view<DigitalGaugeTextValues>},
          style_tab<DIGITAL_EDITOR>()},
         {}, {"Channel"}, false, DigitalStyle::rows},
        {"Lap Time", "Lap Time", "LapTimeGauge", {}, {"ElapsedTime", "PredTime", "LapTime", "CurrentLap", "LapCount"}, {}},
        {"Time Delta", "Time Delta", "TimeDeltaGauge", {}, {"LapDelta"}, {}},
        {"Raw Channels", "Raw Channels", "RawChannelsGauge", {}, {"*"}, {}},
        {"Bargraph", "Linear", "LinearGauge",
         {single_picker("Channel"), style_tab<LINEAR_EDITOR>()}, {}, {"Channel"}, false,
         LinearStyle::rows},
        {"Scatter Plot", "Scatter Plot", "ScatterplotGauge",
         {single_picker("X Axis"), single_picker("Y Axis"), single_picker("Heat", false, true)}, {},
         {"X Axis", "Y Axis", "Heat"}},
        {"Histogram", "Histogram", "HistogramGauge", {single_picker("Channel")}, {}, {"Channel"}},
        {"Video", "Video", "VideoGauge", {panel_tab<VideoSettings::panel>("VideoCustomizationView")}, {"ElapsedTime", "SessionTime"},
         {}},
        {"Map View", "Map View", "TrackmapGauge", map_tabs, GaugeConfig::position_channels, {"Heat"}, true, nullptr,
         map_view_look},
        // The old key of the map view: the same row, not offered.
        {"Track Map", "", "TrackmapGauge", map_tabs, GaugeConfig::position_channels, {"Heat"}, true, nullptr,
         map_view_look},
        {"Overview", "Overview", "OverviewGauge", {panel_tab<overview_panel, OverviewCustomizationView>("OverviewCustomizationView")}, {},
         {"Settings"}, false, nullptr, nullptr, overview_channels},
        {"Bitmap", "Bitmap", "BitmapGauge",
         {single_picker("Channel"), panel_tab<BitmapSettings::panel, BitmapCustomizationView>("BitmapCustomizationView")}, {}, {"Channel"}},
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

BaseGauge* new_imu_gauge(const GaugeContext& context, QQuickItem* parent) {
    return gauge_create_with_look(QStringLiteral("IMUGauge"), context, parent);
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
