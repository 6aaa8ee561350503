/*
 * Ties every field of ThermalPrefs to a settings row holding its key, its allowed values and the
 * texts its editor shows, and wraps those rows as a settings panel. The panel reaches the rows
 * through table(), so both work on one list and a setting is added by adding its field and its
 * row.
 */
#include "gauges/thermal/thermal_prefs.h"

#include "gauges/thermal/thermal_frames.h"

namespace velmor::gauges {

// Built on the first call and kept until the program ends, so callers may hold on to the
// reference.
const StyleTable<ThermalPrefs>& ThermalPrefs::table() {
    // The key of a row is the name its value is stored under and need not match the field: prefix
    // is stored as "thermalimage_prefix". Changing a key therefore cuts off the values already
    // stored.
    static const StyleTable<ThermalPrefs> t(
        "ThermalImageGauge",
        {
            {{"thermalimage_prefix", style_text().in("Thermal image", "Channel prefix").described("Pixel channels are the prefix followed by 1, 2, 3 ...")},
             &style_member_read<&ThermalPrefs::prefix>, &style_member_write<&ThermalPrefs::prefix>},
            {{"rows", style_integer(1, THERMAL_MAX_OFFERED_SIDE).in("Thermal image", "Rows", "pixels").described("Picture height in pixels")},
             &style_member_read<&ThermalPrefs::rows>, &style_member_write<&ThermalPrefs::rows>},
            {{"cols", style_integer(1, THERMAL_MAX_OFFERED_SIDE).in("Thermal image", "Columns", "pixels").described("Picture width in pixels")},
             &style_member_read<&ThermalPrefs::cols>, &style_member_write<&ThermalPrefs::cols>},
            {{"pixels_per_channel", style_integer(1, THERMAL_MAX_PIXELS_PER_CHANNEL).in("Thermal image", "Pixels per channel").described("Readings packed into one channel value, one byte each")},
             &style_member_read<&ThermalPrefs::pixels_per_channel>, &style_member_write<&ThermalPrefs::pixels_per_channel>},
            {{"channel_overrides", style_text().in("Thermal image", "Temperature range").described("The range of the heat scale")},
             &style_member_read<&ThermalPrefs::channel_overrides>, &style_member_write<&ThermalPrefs::channel_overrides>},
            {{"thermal_scale_enabled", style_flag().in("Thermal image", "Show heat scale").described("The legend at the gauge's right")},
             &style_member_read<&ThermalPrefs::thermal_scale_enabled>, &style_member_write<&ThermalPrefs::thermal_scale_enabled>},
        });
    return t;
}

// The rows are handed over as a function, so table() runs when they are asked for.
const PanelSettings& ThermalPrefs::panel() {
    static const PanelSettings p{"thermalimage",
                                 "thermalimage_prefs",
                                 QStringLiteral("quorvane/uix/gauge/thermalimage/thermalimage_settings.json"),
                                 QStringLiteral("Thermal Image Settings"),
                                 []() -> const StyleRows& { return table().rows; },
                                 {"spin_editor", "channel_override_editor"}};
    return p;
}

}  // namespace velmor::gauges
