/*
 * Hides the map mode choice from the settings tab when the gauge's tile source offers no satellite
 * imagery.
 */
#include "gauges/map/map_view_customization_view.h"

namespace velmor::gauges {

// ---- MapViewCustomizationView ----

Json MapViewCustomizationView::map_mode_items(Json items, bool satellite_source) {
    if (!items.is_array() || satellite_source) return items;
    Json out = Json::array();
    for (Json& item : items) {
        // Items without a string "key" are kept; the type test comes first because
        // get<std::string> throws on other types.
        if (item.is_object() && item.value("key", Json()).is_string() && item["key"].get<std::string>() == "map_mode") continue;
        out.push_back(std::move(item));
    }
    return out;
}

Json MapViewCustomizationView::adjust_description(Json items) {
    return map_mode_items(std::move(items), editor_context().gauge.tile_source && editor_context().gauge.tile_source->has_satellite());
}

}  // namespace velmor::gauges
