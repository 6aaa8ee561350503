#include "gauges/map/map_rows.h"

#include "gauges/customization/editor_tabs.h"
#include "gauges/framework/gauge_config.h"
#include "gauges/map/map_lap_data.h"
#include "gauges/map/map_view_customization_view.h"
#include "gauges/map/map_view_settings.h"
#include "gauges/map/track_customization_view.h"

namespace velmor::gauges::map {

namespace {

// The map view's renderer follows the configuration's view mode.
QString map_view_look(const Json* config) {
    return get_map_view_mode(config) == VIEW_MODE_SATELLITE ? QStringLiteral("MapViewGauge") : QStringLiteral("TrackmapGauge");
}

}  // namespace

std::vector<GaugeType> kind_rows() {
    const std::vector<GaugeTab> map_tabs{view_tab<TrackCustomizationView>("Track", "TrackCustomizationView"),
                                         single_picker("Heat", false, true),
                                         panel_tab<MapViewSettings::panel, MapViewCustomizationView>("MapViewCustomizationView")};
    return {
        {"Map View", "Map View", "TrackmapGauge", map_tabs, GaugeConfig::position_channels, {"Heat"}, true, nullptr, map_view_look},
        // The old key of the map view: the same row, not offered.
        {"Track Map", "", "TrackmapGauge", map_tabs, GaugeConfig::position_channels, {"Heat"}, true, nullptr, map_view_look},
    };
}

}  // namespace velmor::gauges::map
