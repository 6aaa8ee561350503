#pragma once
// The map view's settings ("Settings" -> "mapview" -> "mapview_prefs", texts): whether each
// lap draws its trace and how many samples it holds, and the tile source (satellite or the
// standard map). One row each; the Settings tab writes them. The section's "view_mode" is the
// renderers' own toggle (map_lap_data.h), not a setting of the tab.

#include "gauges/framework/panel_settings.h"

#include <string>

namespace velmor::gauges {

struct MapViewSettings {
    static constexpr bool DRAW_TRACE = true;
    static constexpr const char* DEFAULT_MAP_MODE = "Satellite";
    static constexpr int DEFAULT_MAX_TRACE_LENGTH = 1000;
    static constexpr int MIN_TRACE_LENGTH = 10;
    static constexpr int MAX_TRACE_LENGTH = 10000;

    bool draw_trace = DRAW_TRACE;
    std::string map_mode = DEFAULT_MAP_MODE;
    int max_trace_length = DEFAULT_MAX_TRACE_LENGTH;

    static const StyleTable<MapViewSettings>& table();
    static const PanelSettings& panel();
};

}  // namespace velmor::gauges
