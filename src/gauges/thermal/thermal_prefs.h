#pragma once
// The thermal image's settings as stored ("Settings" -> "thermalimage" -> "thermalimage_prefs",
// texts): the channel prefix, the picture's size, the pixels packed into one channel value, the
// heat scale's range (a JSON object text) and whether the scale is shown. One row each; the
// Settings tab writes them, and ThermalSettings (thermal_frames.h) is what the gauge makes of them.

#include "gauges/framework/panel_settings.h"

#include <string>

namespace velmor::gauges {

// The picture a tab offers: at most 64 pixels a side (4096 channels at one pixel a channel).
inline constexpr int THERMAL_MAX_OFFERED_SIDE = 64;

struct ThermalPrefs {
    std::string prefix = "Therm";
    int rows = 1;
    int cols = 1;
    int pixels_per_channel = 1;
    std::string channel_overrides = "{\"min_value\": 0, \"max_value\": 255}";
    bool thermal_scale_enabled = true;

    static const StyleTable<ThermalPrefs>& table();
    static const PanelSettings& panel();
};

}  // namespace velmor::gauges
