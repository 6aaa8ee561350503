/*
 * Reads, checks and writes the analog gauge's style through one table built from the key list in
 * the header. Each row pairs a key's spec with functions that read and write the matching
 * AnalogStyle member, and the static and member conversions all go through that table.
 * analog_relate_angles is handed to the table for the one rule that spans two keys. The legacy
 * style skips the table and is set member by member.
 */
#include "gauges/analog/analog_style.h"

#include "core/log.h"
#include "gauges/framework/style_values.h"

#include <QByteArray>
#include <QFile>
#include <algorithm>
#include <cmath>
#include <type_traits>

namespace velmor::gauges {

// The analog sweep line beside the shared style values, so one overload set reads them all.
bool style_read(const Json& j, SweepLineProperties& out) {
    if (!j.is_array() || j.size() != 5) return false;
    // Read into a local first, so a bad element leaves the caller's value untouched rather than
    // half replaced.
    SweepLineProperties p;
    if (!style_read(j[0], p.track) || !style_read(j[1], p.active) || !style_read(j[2], p.glow) ||
        !style_read(j[3], p.width) || !style_read(j[4], p.inset))
        return false;
    out = p;
    return true;
}

Json style_write(const SweepLineProperties& p) {
    return Json::array({style_write(p.track), style_write(p.active), p.glow, p.width, p.inset});
}

// The order here must match the indexes in style_read and the array in style_write, since the list
// has no names to tell its elements apart.
StyleSpec sweep_line_spec(double inset_min, double inset_max) {
    return style_list({style_colour().in("Sweep", "primary color"), style_colour().in("Sweep", "secondary color"),
                       style_flag().in("Sweep", "enable glow effect"), style_percent(0, 1).in("Sweep", "sweep width"),
                       style_percent(inset_min, inset_max).in("Sweep", "offset")});
}

const std::vector<StyleChoice>& analog_multiplier_choices() {
    static const std::vector<StyleChoice> choices{
        {1, "none"}, {10, "x10"}, {100, "x100"}, {1000, "x1000"}, {10000, "x10000"}};
    return choices;
}

namespace {

// The drawing range: at least 10 degrees, at most one turn.
void analog_relate_angles(AnalogStyle& s) {
    // The end gives way first, and the start moves only when the end is stopped at 360. Start 355
    // with end 0: the end becomes 360, still too close, so the start becomes 350. A range of -360
    // to 360 is cut to end at 0.
    if (s.angle_end < s.angle_start + 10) s.angle_end = std::min(360.0, s.angle_start + 10);
    if (s.angle_end < s.angle_start + 10) s.angle_start = s.angle_end - 10;
    if (s.angle_end - s.angle_start > 360) s.angle_end = s.angle_start + 360;
}

const StyleTable<AnalogStyle>& analog_style_table() {
    static const StyleTable<AnalogStyle> table(
        "AnalogGauge",
        {
#define VELMOR_ANALOG_STYLE_ROW(key, type, def, spec) \
    {{#key, spec, {}}, &style_member_read<&AnalogStyle::key>, &style_member_write<&AnalogStyle::key>},
            VELMOR_ANALOG_STYLE_KEYS(VELMOR_ANALOG_STYLE_ROW)
#undef VELMOR_ANALOG_STYLE_ROW
        },
        &analog_relate_angles);
    return table;
}

}  // namespace

const std::string& default_needle_base64() {
    // Read once and kept for the whole run; if the resource cannot be opened, the empty text is
    // kept too and the warning is not repeated.
    static const std::string needle = [] {
        QFile f(QStringLiteral(":/Velmor/Gauges/default_needle.png"));
        if (!f.open(QIODevice::ReadOnly)) {
            log_warning("AnalogGauge: the built-in needle picture is missing");
            return std::string();
        }
        return f.readAll().toBase64().toStdString();
    }();
    return needle;
}

const std::vector<std::string>& AnalogStyle::keys() {
    static const std::vector<std::string> k = [] {
        std::vector<std::string> out;
        for (const StyleRow& row : rows()) out.push_back(row.key);
        return out;
    }();
    return k;
}

const StyleRows& AnalogStyle::rows() { return analog_style_table().rows; }

AnalogStyle AnalogStyle::from_json(const Json& settings) { return analog_style_table().from_json(settings); }

AnalogStyle AnalogStyle::from_stored_json(const Json& visual_settings) {
    return analog_style_table().from_stored_json(visual_settings);
}

Json AnalogStyle::to_json() const { return analog_style_table().to_json(*this); }

Json AnalogStyle::to_stored_json() const { return analog_style_table().to_stored_json(*this); }

AnalogStyle AnalogStyle::legacy(double min_value, double max_value, int laps) {
    AnalogStyle s;
    s.angle_start = -180;
    s.angle_end = 90;
    s.extra_angle = 0.0;
    // An interval as long as the range gives analog_ticks a single step, so two ticks, one at each
    // end. The lower bound keeps it positive for an empty or reversed scale.
    s.major_ticks_value_interval = std::max(ANALOG_MIN_INTERVAL, max_value - min_value);
    s.minor_ticks_count = 0;
    s.background_color = {0, 0, 0, 0};
    s.label_markers_color = {0, 0, 0, 1};
    s.major_ticks_color = {1, 0, 0, 0};
    s.minor_ticks_color = {0, 0, 0, 1};
    s.needle_color = {1, 0, 0, 1};
    s.needle_encoded_image.clear();
    // With labels and major ticks both off, analog_ticks takes the scale's maximum as its top
    // value.
    s.show_label_markers = s.show_major_ticks = s.show_minor_ticks = false;
    s.show_central_channel_unit = false;
    s.central_markers_color = {Rgba{1, 1, 1, 1}, Rgba{1, 1, 1, 1}};
    if (laps <= 1) {
        s.central_markers_offsets_pct = {Vec2{0.5, 0.5}, Vec2{0.5, 0.25}};
        s.central_markers_font_size_pct = {0.2, 0.08};
    } else {
        s.central_markers_offsets_pct = {Vec2{0.75, 0.2}, Vec2{0.5, 0.5}};
        s.central_markers_font_size_pct = {0.12, 0.07};
    }
    s.show_needle = false;
    s.show_sweep_line_drawing = true;
    // analog_sweep_arc divides this width among the laps, hence 0.13 per lap: two laps share 0.26.
    // From three laps on the cap of 0.35 holds (3 * 0.13 is 0.39), and each line gets thinner.
    s.sweep_line_properties = {{0, 0, 0, 0.5}, {1, 0, 0, 1}, false, std::min(0.35, 0.13 * std::max(0, laps)), 0.0};
    s.channel_alert_element = "sweep";
    return s;
}

}  // namespace velmor::gauges
