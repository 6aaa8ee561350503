#pragma once
// The digital gauge's style: the 15 keys of its "visual_settings" dictionary as descriptor rows
// (key, type, default, kind with range or choices, editor label), read with every value checked and brought into the editor's ranges, written
// back in key order; and the legacy style of a gauge without a dictionary.

#include "core/color.h"
#include "core/json.h"
#include "gauges/framework/style_descriptor.h"
#include "gauges/tiles/tile_grid.h"

#include <array>
#include <string>
#include <vector>

namespace velmor::gauges {

using Vec3 = std::array<double, 3>;
using ColorTriple = std::array<Rgba, 3>;

// The descriptor rows of the style: X(key, type, default, spec), in the dictionary's key order.
#define VELMOR_DIGITAL_STYLE_KEYS(X)                                                                       \
    X(corner_radius_pct, double, 0.25, style_percent(0, 1).in("Background", "corner radius"))              \
    X(outline_thickness_pct, double, 0.05, style_percent(0, 1).in("Outline", "thickness"))                 \
    X(background_color, Rgba, (Rgba{0.5, 0.5, 0.5, 1}), style_colour().in("Background", "color"))          \
    X(outline_color, Rgba, (Rgba{0, 0, 1, 1}), style_colour().in("Outline", "color"))                      \
    X(channel_alert_element, std::string, std::string("background"),                                      \
      style_text_choice({"background", "outline", "channel_value"}).in("Channel Alert Element", "alert target element")) \
    X(channel_name_position, std::string, std::string("bottom"),                                           \
      style_text_choice({"top", "bottom"}).in("Channel Name", "position"))                                 \
    X(channel_unit_position, std::string, std::string("bottom"),                                           \
      style_text_choice({"top", "bottom"}).in("Channel Unit", "position"))                                 \
    X(channel_labels_colors, ColorTriple, (ColorTriple{Rgba{0, 0, 0, 1}, Rgba{0, 0, 0, 1}, Rgba{0, 0, 0, 1}}), \
      style_list({style_colour().in("Channel Value", "color"), style_colour().in("Channel Name", "color"),  \
                  style_colour().in("Channel Unit", "color")}))                                            \
    X(background_encoded_image, std::string, std::string(), style_gradient().in("Background", "gradient image")) \
    X(assets_md5_hash, Json, (Json{{"background", ""}, {"font", ""}}), style_digests())                    \
    X(show_channel_name, bool, true, style_flag().in("Channel Name", "enable"))                            \
    X(show_channel_unit, bool, true, style_flag().in("Channel Unit", "enable"))                            \
    X(show_outline, bool, false, style_flag().in("Outline", "enable"))                                     \
    X(channel_labels_font_size_pct, Vec3, (Vec3{0.2, 0.08, 0.08}),                                         \
      style_list({style_percent(0, 1).in("Channel Value", "font size"),                                    \
                  style_percent(0, 1).in("Channel Name", "font size"),                                     \
                  style_percent(0, 1).in("Channel Unit", "font size")}))                                   \
    X(gauge_grouping_layout, GridLayout, (GridLayout{2, 2}), tile_layout_spec())

struct DigitalStyle {
#define VELMOR_DIGITAL_STYLE_FIELD(key, type, def, spec) type key = def;
    VELMOR_DIGITAL_STYLE_KEYS(VELMOR_DIGITAL_STYLE_FIELD)
#undef VELMOR_DIGITAL_STYLE_FIELD

    static const std::vector<std::string>& keys();
    static const StyleRows& rows();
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
