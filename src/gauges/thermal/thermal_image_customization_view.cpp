/*
 * Adapts the generic options panel to the thermal image: the range editor's description gains its
 * reset bounds, and each store also records the pixel channel names.
 */
#include "gauges/thermal/thermal_image_customization_view.h"

#include "core/clock.h"
#include "gauges/thermal/thermal_frames.h"
#include "gauges/thermal/thermal_prefs.h"

namespace velmor::gauges {

// ---- ThermalImageCustomizationView ----

ThermalImageCustomizationView::ThermalImageCustomizationView(QQuickItem* parent)
    : PanelCustomizationView(ThermalPrefs::panel(), parent) {
    Clock::instance().next_frame(this, [this] {
        // Stays unset when the editor context offers no channel source.
        if (editor_context().channels) available_channels_ = editor_context().channels();
    });
}

Json ThermalImageCustomizationView::adjust_description(Json items) {
    // The range editor resets to the range of the row's default.
    const ThermalSettings defaults = ThermalSettings::from_prefs(Json{{"channel_overrides", ThermalPrefs{}.channel_overrides}});
    if (!items.is_array()) return items;
    for (Json& item : items) {
        if (!item.is_object() || item.value("key", Json()) != Json("channel_overrides")) continue;
        item["default_min_value"] = defaults.min_value;
        item["default_max_value"] = defaults.max_value;
    }
    return items;
}

void ThermalImageCustomizationView::after_store(Json& sub) {
    // thermal_channels prefers this list to the layout, so it has to be renewed with each store; a
    // refused layout gives no names.
    sub["channel"] = channel_list(ThermalSettings::from_prefs(section_content()).layout.channel_names());
}

}  // namespace velmor::gauges
