#pragma once
// The linear gauge's style: the 40 keys of its "visual_settings" dictionary as one table (key,
// type, default), read with every value checked and brought into the editor's ranges, written
// back in key order; and the legacy style, a plain bar filled in the channel's colour.

#include "core/color.h"
#include "core/json.h"
#include "gauges/analog/analog_style.h"
#include "gauges/tiles/tile_grid.h"

#include <array>
#include <string>
#include <vector>

namespace velmor::gauges {

// The font the labels and texts use unless the style names another.
inline constexpr const char* LINEAR_DEFAULT_FONT = "resource/fonts/QVN_regular.ttf";

// X(key, type, default)
#define VELMOR_LINEAR_STYLE_KEYS(X)                                                                        \
    X(needle_encoded_image, std::string, default_needle_base64())                                         \
    X(background_encoded_image, std::string, std::string())                                               \
    X(mask_encoded_image, std::string, std::string())                                                     \
    X(show_needle, bool, true)                                                                            \
    X(show_sweep_line_drawing, bool, true)                                                                \
    X(show_central_value_label, bool, true)                                                               \
    X(show_central_channel_name, bool, true)                                                              \
    X(show_central_channel_unit, bool, true)                                                              \
    X(show_label_markers, bool, true)                                                                     \
    X(show_major_ticks, bool, true)                                                                       \
    X(show_minor_ticks, bool, true)                                                                       \
    X(show_channel_name, bool, true)                                                                      \
    X(show_channel_unit, bool, true)                                                                      \
    X(channel_alert_element, std::string, std::string("background"))                                     \
    X(orientation, std::string, std::string("horizontal"))                                                \
    X(movement_direction, std::string, std::string("left-to-right"))                                      \
    X(channel_value_multiplier, double, 1.0)                                                              \
    X(major_ticks_value_interval, double, 1.0)                                                            \
    X(label_markers_font_name, std::string, std::string(LINEAR_DEFAULT_FONT))                             \
    X(sweep_line_properties, SweepLineProperties, (SweepLineProperties{{1, 1, 1, 1}, {1, 1, 1, 1}, true, 0.02, 0.4})) \
    X(minor_ticks_count, int, 4)                                                                          \
    X(gauge_grouping_layout, GridLayout, (GridLayout{2, 2}))                                              \
    X(major_ticks_offset_pct, double, 0.18)                                                               \
    X(major_ticks_length_pct, double, 0.22)                                                               \
    X(major_ticks_thickness_pct, double, 0.05)                                                            \
    X(minor_ticks_offset_pct, double, 0.22)                                                               \
    X(minor_ticks_length_pct, double, 0.18)                                                               \
    X(minor_ticks_thickness_pct, double, 0.02)                                                            \
    X(needle_size_pct, Vec2, (Vec2{0.19, 0.17}))                                                          \
    X(needle_offset_pct, double, 0.63)                                                                    \
    X(central_markers_font_size_pct, Vec2, (Vec2{0.17, 0.1}))                                             \
    X(label_markers_offset_pct, double, 0.0)                                                              \
    X(label_markers_font_size_pct, double, 0.14)                                                          \
    X(central_markers_offsets_pct, OffsetPair, (OffsetPair{Vec2{1.0, 1.0}, Vec2{0.0, 1.0}}))              \
    X(background_color, Rgba, (Rgba{1, 1, 1, 1}))                                                         \
    X(label_markers_color, Rgba, (Rgba{1, 1, 1, 1}))                                                      \
    X(major_ticks_color, Rgba, (Rgba{1, 1, 1, 1}))                                                        \
    X(minor_ticks_color, Rgba, (Rgba{1, 1, 1, 1}))                                                        \
    X(needle_color, Rgba, (Rgba{0, 0, 0, 1}))                                                             \
    X(central_markers_color, ColorPair, (ColorPair{Rgba{1, 1, 1, 1}, Rgba{1, 1, 1, 1}}))

struct LinearStyle {
#define VELMOR_LINEAR_STYLE_FIELD(key, type, def) type key = def;
    VELMOR_LINEAR_STYLE_KEYS(VELMOR_LINEAR_STYLE_FIELD)
#undef VELMOR_LINEAR_STYLE_FIELD

    static const std::vector<std::string>& keys();
    // The gauge's own form (images as base64 of the file); a key of the wrong form keeps its
    // default (logged), unknown keys are ignored.
    static LinearStyle from_json(const Json& settings);
    // The stored form (images as base64 of that base64 text).
    static LinearStyle from_stored_json(const Json& visual_settings);
    Json to_json() const;
    Json to_stored_json() const;
    static LinearStyle legacy();

    bool reversed() const { return movement_direction == "right-to-left" || movement_direction == "top-to-bottom"; }
    bool vertical() const { return orientation == "vertical"; }

    bool operator==(const LinearStyle&) const = default;
};

}  // namespace velmor::gauges
