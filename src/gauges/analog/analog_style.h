#pragma once
// The analog gauge's style: the 38 keys of its "visual_settings" dictionary as descriptor rows
// (key, type, default, kind with range or choices, editor label), read with every value checked
// and brought into range (a style may come from another user's preset), and written back in key
// order. The legacy style (a gauge without a style dictionary) follows the scale and the number
// of laps.

#include "core/color.h"
#include "core/json.h"
#include "gauges/framework/style_descriptor.h"

#include <array>
#include <limits>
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

// The sweep line in a style dictionary: [track colour, active colour, glow, width, inset].
bool style_read(const Json& j, SweepLineProperties& out);
Json style_write(const SweepLineProperties& p);
// Its row's spec, with the inset's range.
StyleSpec sweep_line_spec(double inset_min, double inset_max);

// The style editor's limits that a style from elsewhere is brought into.
inline constexpr double ANALOG_MAX_MINOR_TICKS = 20;
inline constexpr double ANALOG_MIN_INTERVAL = 1e-6;

// The multipliers the editors offer by name (any positive multiplier is taken).
const std::vector<StyleChoice>& analog_multiplier_choices();

// The descriptor rows of the style: X(key, type, default, spec), in the dictionary's key order.
// Ranges are what a style read from elsewhere is brought into; the editor's sliders stay inside them.
#define VELMOR_ANALOG_STYLE_KEYS(X)                                                                       \
    X(angle_start, double, 0.0, style_number(-360, 360, 1).in("Drawing Range", "angle start", "°"))      \
    X(angle_end, double, 270.0, style_number(-360, 360, 1).in("Drawing Range", "angle end", "°"))        \
    X(extra_angle, double, 0.0, style_number(0, 180, 0.5).in("Background", "extra side angles", "°"))    \
    X(major_ticks_value_interval, double, 10.0,                                                           \
      style_number(ANALOG_MIN_INTERVAL, std::numeric_limits<double>::infinity(), 1).in("Ticks", "value interval")) \
    X(minor_ticks_count, int, 4, style_integer(0, ANALOG_MAX_MINOR_TICKS).in("Minor Ticks", "count"))    \
    X(background_color, Rgba, (Rgba{1, 1, 1, 1}), style_colour().in("Background", "color"))              \
    X(label_markers_color, Rgba, (Rgba{0, 0, 0, 1}), style_colour().in("Value Ticks", "markers color"))  \
    X(major_ticks_color, Rgba, (Rgba{0, 0, 0, 1}), style_colour().in("Major Ticks", "color"))            \
    X(minor_ticks_color, Rgba, (Rgba{0, 0, 0, 1}), style_colour().in("Minor Ticks", "color"))            \
    X(needle_color, Rgba, (Rgba{1, 0, 0, 1}), style_colour().in("Needle", "color"))                      \
    X(needle_encoded_image, std::string, default_needle_base64(), style_picture().in("Needle", "import image")) \
    X(value_markers_encoded_font, std::string, std::string(), style_font().in("Value Ticks", "import font")) \
    X(background_encoded_image, std::string, std::string(),                                               \
      style_picture().in("Background", "import image")                                                    \
          .with_companion(style_gradient(GradientBesideFile::EmptiesFile).in("Background", "gradient image"))) \
    X(assets_md5_hash, Json, (Json{{"background", ""}, {"needle", ""}, {"mask", ""}, {"font", ""}}), style_digests()) \
    X(label_markers_offset_pct, double, 0.15, style_percent(0, 1).in("Value Ticks", "offset"))            \
    X(label_markers_font_size_pct, double, 0.07, style_percent(0, 1).in("Value Ticks", "font size"))      \
    X(major_ticks_offset_pct, double, 0.0, style_percent(0, 1).in("Major Ticks", "offset"))               \
    X(major_ticks_height_pct, double, 0.1, style_percent(0, 1).in("Major Ticks", "length"))               \
    X(major_ticks_width_pct, double, 0.06, style_percent(0, 1).in("Major Ticks", "width"))                \
    X(minor_ticks_offset_pct, double, 0.0, style_percent(0, 1).in("Minor Ticks", "offset"))               \
    X(minor_ticks_height_pct, double, 0.06, style_percent(0, 1).in("Minor Ticks", "length"))              \
    X(minor_ticks_width_pct, double, 0.01, style_percent(0, 1).in("Minor Ticks", "width"))                \
    X(needle_size_pct, Vec2, (Vec2{0.1, 0.514}),                                                          \
      style_list({style_percent(0, 2).in("Needle", "width"), style_percent(0, 2).in("Needle", "length")})) \
    X(needle_offset_pct, double, -0.1, style_percent(-2, 2).in("Needle", "offset"))                       \
    X(show_label_markers, bool, true, style_flag().in("Value Ticks", "enable"))                           \
    X(show_major_ticks, bool, true, style_flag().in("Major Ticks", "enable"))                             \
    X(show_minor_ticks, bool, true, style_flag().in("Minor Ticks", "enable"))                             \
    X(channel_value_multiplier, double, 1.0,                                                              \
      style_above(0, 1).offering(analog_multiplier_choices()).in("Value Ticks", "multiplier value"))      \
    X(show_central_value_label, bool, true, style_flag().in("Central Value Marker", "enable"))             \
    X(show_central_channel_name, bool, true, style_flag().in("Channel Name", "enable"))                   \
    X(show_central_channel_unit, bool, true, style_flag().in("Channel Name", "show unit label"))          \
    X(central_markers_color, ColorPair, (ColorPair{Rgba{1, 0, 0, 1}, Rgba{0, 0, 0, 1}}),                  \
      style_list({style_colour().in("Central Value Marker", "marker color"),                              \
                  style_colour().in("Channel Name", "marker color")}))                                    \
    X(central_markers_offsets_pct, OffsetPair, (OffsetPair{Vec2{0.5, 0.75}, Vec2{0.5, 0.25}}),            \
      style_list({style_list({style_percent(-1, 2).in("Central Value Marker", "offset x"),                \
                              style_percent(-1, 2).in("Central Value Marker", "offset y")}),              \
                  style_list({style_percent(-1, 2).in("Channel Name", "offset x"),                        \
                              style_percent(-1, 2).in("Channel Name", "offset y")})}))                    \
    X(central_markers_font_size_pct, Vec2, (Vec2{0.08, 0.08}),                                            \
      style_list({style_percent(0, 1).in("Central Value Marker", "font size"),                            \
                  style_percent(0, 1).in("Channel Name", "font size")}))                                  \
    X(show_needle, bool, true, style_flag().in("Needle", "enable"))                                       \
    X(show_sweep_line_drawing, bool, true, style_flag().in("Sweep", "enable"))                            \
    X(sweep_line_properties, SweepLineProperties, SweepLineProperties{}, sweep_line_spec(0, 1))           \
    X(channel_alert_element, std::string, std::string("background"),                                     \
      style_text_choice({"background", "needle", "sweep"}).in("Channel Alert Element", "alert target element"))

using ColorPair = std::array<Rgba, 2>;
using OffsetPair = std::array<Vec2, 2>;

// The built-in needle picture (a PNG), as base64 text.
const std::string& default_needle_base64();

struct AnalogStyle {
#define VELMOR_ANALOG_STYLE_FIELD(key, type, def, spec) type key = def;
    VELMOR_ANALOG_STYLE_KEYS(VELMOR_ANALOG_STYLE_FIELD)
#undef VELMOR_ANALOG_STYLE_FIELD

    // The keys in row order, and the rows.
    static const std::vector<std::string>& keys();
    static const StyleRows& rows();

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
