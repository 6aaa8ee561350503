#pragma once
// The analog gauge's style: the 38 keys of its "visual_settings" dictionary as one table (key,
// type, default), read with every value checked and brought into the style editor's ranges (a
// style may come from another user's preset), and written back in key order. The legacy style
// (a gauge without a style dictionary) follows the scale and the number of laps.

#include "core/color.h"
#include "core/json.h"

#include <array>
#include <string>

namespace velmor::gauges {

using Vec2 = std::array<double, 2>;

struct SweepLineProperties {
    Rgba track{0, 0, 0, 0.5};
    Rgba active{1, 0, 0, 1};
    bool glow = false;
    double width = 0.03;  // fraction of D shared by the laps
    double inset = 0.0;   // fraction of D
    bool operator==(const SweepLineProperties&) const = default;
};

// X(key, type, default)
#define VELMOR_ANALOG_STYLE_KEYS(X)                                                                 \
    X(angle_start, double, 0.0)                                                                     \
    X(angle_end, double, 270.0)                                                                     \
    X(extra_angle, double, 0.0)                                                                     \
    X(major_ticks_value_interval, double, 10.0)                                                     \
    X(minor_ticks_count, int, 4)                                                                    \
    X(background_color, Rgba, (Rgba{1, 1, 1, 1}))                                                   \
    X(label_markers_color, Rgba, (Rgba{0, 0, 0, 1}))                                                \
    X(major_ticks_color, Rgba, (Rgba{0, 0, 0, 1}))                                                  \
    X(minor_ticks_color, Rgba, (Rgba{0, 0, 0, 1}))                                                  \
    X(needle_color, Rgba, (Rgba{1, 0, 0, 1}))                                                       \
    X(needle_encoded_image, std::string, default_needle_base64())                                   \
    X(value_markers_encoded_font, std::string, std::string())                                       \
    X(background_encoded_image, std::string, std::string())                                         \
    X(assets_md5_hash, Json, (Json{{"background", ""}, {"needle", ""}, {"mask", ""}, {"font", ""}})) \
    X(label_markers_offset_pct, double, 0.15)                                                       \
    X(label_markers_font_size_pct, double, 0.07)                                                    \
    X(major_ticks_offset_pct, double, 0.0)                                                          \
    X(major_ticks_height_pct, double, 0.1)                                                          \
    X(major_ticks_width_pct, double, 0.06)                                                          \
    X(minor_ticks_offset_pct, double, 0.0)                                                          \
    X(minor_ticks_height_pct, double, 0.06)                                                         \
    X(minor_ticks_width_pct, double, 0.01)                                                          \
    X(needle_size_pct, Vec2, (Vec2{0.1, 0.514}))                                                    \
    X(needle_offset_pct, double, -0.1)                                                              \
    X(show_label_markers, bool, true)                                                               \
    X(show_major_ticks, bool, true)                                                                 \
    X(show_minor_ticks, bool, true)                                                                 \
    X(channel_value_multiplier, double, 1.0)                                                        \
    X(show_central_value_label, bool, true)                                                         \
    X(show_central_channel_name, bool, true)                                                        \
    X(show_central_channel_unit, bool, true)                                                        \
    X(central_markers_color, ColorPair, (ColorPair{Rgba{1, 0, 0, 1}, Rgba{0, 0, 0, 1}}))            \
    X(central_markers_offsets_pct, OffsetPair, (OffsetPair{Vec2{0.5, 0.75}, Vec2{0.5, 0.25}}))      \
    X(central_markers_font_size_pct, Vec2, (Vec2{0.08, 0.08}))                                      \
    X(show_needle, bool, true)                                                                      \
    X(show_sweep_line_drawing, bool, true)                                                          \
    X(sweep_line_properties, SweepLineProperties, SweepLineProperties{})                            \
    X(channel_alert_element, std::string, std::string("background"))

using ColorPair = std::array<Rgba, 2>;
using OffsetPair = std::array<Vec2, 2>;

// The built-in needle picture (a PNG), as base64 text.
const std::string& default_needle_base64();

struct AnalogStyle {
#define VELMOR_ANALOG_STYLE_FIELD(key, type, def) type key = def;
    VELMOR_ANALOG_STYLE_KEYS(VELMOR_ANALOG_STYLE_FIELD)
#undef VELMOR_ANALOG_STYLE_FIELD

    // The keys in table order.
    static const std::vector<std::string>& keys();

    // The style of a dictionary in the gauge's own form (images and font as base64 of the
    // file): each key present and of the right form replaces its default, brought into range;
    // a key of the wrong form keeps its default (logged); unknown keys are ignored.
    static AnalogStyle from_json(const Json& settings);
    // The stored form of "visual_settings" (images and font as base64 of that base64 text).
    static AnalogStyle from_stored_json(const Json& visual_settings);
    // The dictionary in the gauge's own form, every key in table order.
    Json to_json() const;
    // The stored form.
    Json to_stored_json() const;

    // The fixed style of a gauge without a style dictionary, for its scale and lap count.
    static AnalogStyle legacy(double min_value, double max_value, int laps);

    bool operator==(const AnalogStyle&) const = default;
};

}  // namespace velmor::gauges
