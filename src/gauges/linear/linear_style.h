/*
 * Generates the style struct from one macro list, so a key's name, type, default and editor spec
 * are written in a single place. The struct below expands the list into data members, and
 * linear_style.cpp expands it again into the table behind the JSON conversions and the editor
 * rows. A key added to the list therefore reaches the struct, the conversions and the rows
 * together, while legacy(), which overrides chosen members by hand, has to be considered
 * separately. Sizes and offsets named pct are fractions, so 0.05 means five percent.
 */
#pragma once
// The linear gauge's style: the 40 keys of its "visual_settings" dictionary as descriptor rows
// (key, type, default, kind with range or choices, editor label), read with every value checked and brought into the editor's ranges, written
// back in key order; and the legacy style, a plain bar filled in the channel's colour.

#include "core/color.h"
#include "core/json.h"
#include "gauges/analog/analog_style.h"
#include "gauges/framework/style_descriptor.h"
#include "gauges/tiles/tile_grid.h"

#include <array>
#include <string>
#include <vector>

namespace velmor::gauges {

// The font the labels and texts use unless the style names another.
inline constexpr const char* LINEAR_DEFAULT_FONT = "resource/fonts/QVN_regular.ttf";

// The descriptor rows of the style: X(key, type, default, spec), in the dictionary's key order.
#define VELMOR_LINEAR_STYLE_KEYS(X)                                                                        \
    X(needle_encoded_image, std::string, default_needle_base64(), style_picture().in("Needle", "import image")) \
    X(background_encoded_image, std::string, std::string(),                                             \
      style_picture().in("Background", "import image")                                                  \
          .with_companion(style_gradient(GradientBesideFile::KeepsFile).in("Background", "gradient image"))) \
    X(mask_encoded_image, std::string, std::string(), style_picture().in("Mask", "import image"))        \
    X(show_needle, bool, true, style_flag().in("Needle", "enable"))                                      \
    X(show_sweep_line_drawing, bool, true, style_flag().in("Sweep", "enable"))                           \
    X(show_central_value_label, bool, true, style_flag().in("Central Value Marker", "enable"))            \
    X(show_central_channel_name, bool, true, style_flag().in("Channel Name", "enable"))                  \
    X(show_central_channel_unit, bool, true, style_flag().in("Channel Name", "show unit label"))         \
    X(show_label_markers, bool, true, style_flag().in("Value Ticks", "enable"))                          \
    X(show_major_ticks, bool, true, style_flag().in("Major Ticks", "enable"))                            \
    X(show_minor_ticks, bool, true, style_flag().in("Minor Ticks", "enable"))                            \
    X(show_channel_name, bool, true, style_flag())                                                       \
    X(show_channel_unit, bool, true, style_flag())                                                       \
    X(channel_alert_element, std::string, std::string("background"),                                    \
      style_text_choice({"background", "needle", "sweep"}).in("Channel Alert Element", "alert target element")) \
    X(orientation, std::string, std::string("horizontal"),                                               \
      style_text_choice({"horizontal", "vertical"}).in("Displacement", "orientation"))                   \
    X(movement_direction, std::string, std::string("left-to-right"),                                     \
      style_text_choice({"left-to-right", "right-to-left", "bottom-to-top", "top-to-bottom"})            \
          .in("Displacement", "movement direction"))                                                     \
    X(channel_value_multiplier, double, 1.0,                                                             \
      style_above(0, 1).offering(analog_multiplier_choices()).in("Value Ticks", "multiplier value"))     \
    X(major_ticks_value_interval, double, 1.0,                                                           \
      style_number(ANALOG_MIN_INTERVAL, std::numeric_limits<double>::infinity(), 1).in("Ticks", "value interval")) \
    X(label_markers_font_name, std::string, std::string(LINEAR_DEFAULT_FONT), style_font_file().in("Custom font", "import font")) \
    X(sweep_line_properties, SweepLineProperties, (SweepLineProperties{{1, 1, 1, 1}, {1, 1, 1, 1}, true, 0.02, 0.4}), \
      sweep_line_spec(-1, 2))                                                                            \
    X(minor_ticks_count, int, 4, style_integer(0, ANALOG_MAX_MINOR_TICKS).in("Minor Ticks", "count"))   \
    X(gauge_grouping_layout, GridLayout, (GridLayout{2, 2}), tile_layout_spec())                         \
    X(major_ticks_offset_pct, double, 0.18, style_percent(0, 1).in("Major Ticks", "offset"))             \
    X(major_ticks_length_pct, double, 0.22, style_percent(0, 1).in("Major Ticks", "length"))             \
    X(major_ticks_thickness_pct, double, 0.05, style_percent(0, 1).in("Major Ticks", "thickness"))       \
    X(minor_ticks_offset_pct, double, 0.22, style_percent(0, 1).in("Minor Ticks", "offset"))             \
    X(minor_ticks_length_pct, double, 0.18, style_percent(0, 1).in("Minor Ticks", "length"))             \
    X(minor_ticks_thickness_pct, double, 0.02, style_percent(0, 1).in("Minor Ticks", "thickness"))       \
    X(needle_size_pct, Vec2, (Vec2{0.19, 0.17}),                                                         \
      style_list({style_percent(0, 2).in("Needle", "width"), style_percent(0, 2).in("Needle", "length")})) \
    X(needle_offset_pct, double, 0.63, style_percent(-2, 2).in("Needle", "offset"))                      \
    X(central_markers_font_size_pct, Vec2, (Vec2{0.17, 0.1}),                                            \
      style_list({style_percent(0, 1).in("Central Value Marker", "font size"),                           \
                  style_percent(0, 1).in("Channel Name", "font size")}))                                 \
    X(label_markers_offset_pct, double, 0.0, style_percent(0, 1).in("Value Ticks", "offset"))            \
    X(label_markers_font_size_pct, double, 0.14, style_percent(0, 1).in("Value Ticks", "font size"))     \
    X(central_markers_offsets_pct, OffsetPair, (OffsetPair{Vec2{1.0, 1.0}, Vec2{0.0, 1.0}}),             \
      style_list({style_list({style_percent(-1, 2).in("Central Value Marker", "offset x"),               \
                              style_percent(-1, 2).in("Central Value Marker", "offset y")}),             \
                  style_list({style_percent(-1, 2).in("Channel Name", "offset x"),                       \
                              style_percent(-1, 2).in("Channel Name", "offset y")})}))                   \
    X(background_color, Rgba, (Rgba{1, 1, 1, 1}), style_colour().in("Background", "color"))             \
    X(label_markers_color, Rgba, (Rgba{1, 1, 1, 1}), style_colour().in("Value Ticks", "markers color")) \
    X(major_ticks_color, Rgba, (Rgba{1, 1, 1, 1}), style_colour().in("Major Ticks", "color"))           \
    X(minor_ticks_color, Rgba, (Rgba{1, 1, 1, 1}), style_colour().in("Minor Ticks", "color"))           \
    X(needle_color, Rgba, (Rgba{0, 0, 0, 1}), style_colour().in("Needle", "color"))                     \
    X(central_markers_color, ColorPair, (ColorPair{Rgba{1, 1, 1, 1}, Rgba{1, 1, 1, 1}}),                 \
      style_list({style_colour().in("Central Value Marker", "marker color"),                             \
                  style_colour().in("Channel Name", "marker color")}))

// A plain value that holds the default gauge until a member is overwritten. Nothing in the struct
// ties orientation to movement_direction: assigned vertical and left-to-right, it keeps both as
// they are, and LinearGaugeEditor brings them into line only when the orientation is edited. Code
// that builds a style by hand has to set the two together.
struct LinearStyle {
// The spec is dropped here, as a member needs just a type, a name and a default:
// X(show_major_ticks, bool, true, ...) becomes bool show_major_ticks = true. The preprocessor
// splits arguments at commas outside parentheses, and braces do not protect them. That is why
// defaults such as (Vec2{0.19, 0.17}) are wrapped in parentheses, and why a type containing a
// comma needs an alias.
#define VELMOR_LINEAR_STYLE_FIELD(key, type, def, spec) type key = def;
    VELMOR_LINEAR_STYLE_KEYS(VELMOR_LINEAR_STYLE_FIELD)
#undef VELMOR_LINEAR_STYLE_FIELD

    static const std::vector<std::string>& keys();
    // Refers to a table built once and kept until the program ends, so callers can hold on to it.
    // linear_rows.cpp hands over this function rather than its result, which leaves the table
    // unbuilt until it is asked for.
    static const StyleRows& rows();
    // The gauge's own form (images as base64 of the file); a key of the wrong form keeps its
    // default (logged), unknown keys are ignored.
    static LinearStyle from_json(const Json& settings);
    // The stored form (images as base64 of that base64 text).
    static LinearStyle from_stored_json(const Json& visual_settings);
    // Pairs with from_json. Picture strings carry one layer of base64 here, so the result must not
    // be given to from_stored_json, which expects two.
    Json to_json() const;
    Json to_stored_json() const;
    // Starts from the defaults above, so changing a default also changes the legacy bar wherever
    // legacy() does not set that member.
    static LinearStyle legacy();

    // Looks at the direction alone, so right-to-left counts as reversed even on a vertical style,
    // and unknown text counts as forward. linear_layout.cpp uses it to mirror positions: a value a
    // quarter of the way up the scale moves from 0.25 to 0.75.
    bool reversed() const { return movement_direction == "right-to-left" || movement_direction == "top-to-bottom"; }
    // An exact, case-sensitive comparison, so other text means horizontal. The bar arithmetic does
    // not consult it, because a tile is laid out horizontally either way.
    bool vertical() const { return orientation == "vertical"; }

    // Compares member by member, picture strings included and doubles exactly. The type of a new
    // key needs an == of its own, or this operator is deleted and code comparing styles stops
    // compiling.
    bool operator==(const LinearStyle&) const = default;
};

}  // namespace velmor::gauges
