#pragma once
// The digital gauge's style: the 15 keys of its "visual_settings" dictionary as one table (key,
// type, default), read with every value checked and brought into the editor's ranges, written
// back in key order; and the legacy style of a gauge without a dictionary.

#include "core/color.h"
#include "core/json.h"
#include "gauges/tiles/tile_grid.h"

#include <array>
#include <string>
#include <vector>

namespace velmor::gauges {

using Vec3 = std::array<double, 3>;
using ColorTriple = std::array<Rgba, 3>;

// X(key, type, default)
#define VELMOR_DIGITAL_STYLE_KEYS(X)                                                            \
    X(corner_radius_pct, double, 0.25)                                                          \
    X(outline_thickness_pct, double, 0.05)                                                      \
    X(background_color, Rgba, (Rgba{0.5, 0.5, 0.5, 1}))                                         \
    X(outline_color, Rgba, (Rgba{0, 0, 1, 1}))                                                  \
    X(channel_alert_element, std::string, std::string("background"))                           \
    X(channel_name_position, std::string, std::string("bottom"))                                \
    X(channel_unit_position, std::string, std::string("bottom"))                                \
    X(channel_labels_colors, ColorTriple, (ColorTriple{Rgba{0, 0, 0, 1}, Rgba{0, 0, 0, 1}, Rgba{0, 0, 0, 1}})) \
    X(background_encoded_image, std::string, std::string())                                     \
    X(assets_md5_hash, Json, (Json{{"background", ""}, {"font", ""}}))                          \
    X(show_channel_name, bool, true)                                                            \
    X(show_channel_unit, bool, true)                                                            \
    X(show_outline, bool, false)                                                                \
    X(channel_labels_font_size_pct, Vec3, (Vec3{0.2, 0.08, 0.08}))                              \
    X(gauge_grouping_layout, GridLayout, (GridLayout{2, 2}))

struct DigitalStyle {
#define VELMOR_DIGITAL_STYLE_FIELD(key, type, def) type key = def;
    VELMOR_DIGITAL_STYLE_KEYS(VELMOR_DIGITAL_STYLE_FIELD)
#undef VELMOR_DIGITAL_STYLE_FIELD

    static const std::vector<std::string>& keys();
    // The gauge's own form (the image as base64 of the file); a key of the wrong form keeps its
    // default (logged), unknown keys are ignored.
    static DigitalStyle from_json(const Json& settings);
    // The stored form (the image as base64 of that base64 text).
    static DigitalStyle from_stored_json(const Json& visual_settings);
    Json to_json() const;
    Json to_stored_json() const;
    // A dark grey column of up to four tiles: a large light value, the name below, no unit.
    static DigitalStyle legacy();

    bool operator==(const DigitalStyle&) const = default;
};

}  // namespace velmor::gauges
