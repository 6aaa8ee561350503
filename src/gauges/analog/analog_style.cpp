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

namespace {

// The style editor's ranges, which a style read from elsewhere is brought into.
constexpr double ANALOG_MAX_MINOR_TICKS = 20;
constexpr double ANALOG_MIN_INTERVAL = 1e-6;

double style_fraction(double v, double lo = 0, double hi = 1) { return std::clamp(v, lo, hi); }

// Brings every value into the ranges the style editor allows.
void clamp_style(AnalogStyle& s) {
    s.angle_start = std::clamp(s.angle_start, -360.0, 360.0);
    s.angle_end = std::clamp(s.angle_end, -360.0, 360.0);
    if (s.angle_end < s.angle_start + 10) s.angle_end = std::min(360.0, s.angle_start + 10);
    if (s.angle_end < s.angle_start + 10) s.angle_start = s.angle_end - 10;
    if (s.angle_end - s.angle_start > 360) s.angle_end = s.angle_start + 360;
    s.extra_angle = std::clamp(s.extra_angle, 0.0, 180.0);
    if (!(s.major_ticks_value_interval >= ANALOG_MIN_INTERVAL)) s.major_ticks_value_interval = ANALOG_MIN_INTERVAL;
    s.minor_ticks_count = int(std::clamp(double(s.minor_ticks_count), 0.0, ANALOG_MAX_MINOR_TICKS));
    for (double* v : {&s.label_markers_offset_pct, &s.label_markers_font_size_pct, &s.major_ticks_offset_pct,
                      &s.major_ticks_height_pct, &s.major_ticks_width_pct, &s.minor_ticks_offset_pct,
                      &s.minor_ticks_height_pct, &s.minor_ticks_width_pct})
        *v = style_fraction(*v);
    for (double& v : s.needle_size_pct) v = style_fraction(v, 0, 2);
    s.needle_offset_pct = style_fraction(s.needle_offset_pct, -2, 2);
    if (!(s.channel_value_multiplier > 0)) s.channel_value_multiplier = 1;
    for (Vec2& o : s.central_markers_offsets_pct)
        for (double& v : o) v = style_fraction(v, -1, 2);
    for (double& v : s.central_markers_font_size_pct) v = style_fraction(v);
    s.sweep_line_properties.width = style_fraction(s.sweep_line_properties.width);
    s.sweep_line_properties.inset = style_fraction(s.sweep_line_properties.inset);
    if (s.channel_alert_element != "background" && s.channel_alert_element != "needle" &&
        s.channel_alert_element != "sweep")
        s.channel_alert_element = "background";
}

}  // namespace

const std::string& default_needle_base64() {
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
    static const std::vector<std::string> k{
#define VELMOR_ANALOG_STYLE_NAME(key, type, def) #key,
        VELMOR_ANALOG_STYLE_KEYS(VELMOR_ANALOG_STYLE_NAME)
#undef VELMOR_ANALOG_STYLE_NAME
    };
    return k;
}

AnalogStyle AnalogStyle::from_json(const Json& settings) {
    AnalogStyle s;
    if (!settings.is_object()) return s;
#define VELMOR_ANALOG_STYLE_READ(key, type, def)                                          \
    if (const auto it = settings.find(#key); it != settings.end() && !style_read(*it, s.key)) \
        log_warning("AnalogGauge: style key {} has a value of the wrong form; default kept", #key);
    VELMOR_ANALOG_STYLE_KEYS(VELMOR_ANALOG_STYLE_READ)
#undef VELMOR_ANALOG_STYLE_READ
    clamp_style(s);
    return s;
}

AnalogStyle AnalogStyle::from_stored_json(const Json& visual_settings) {
    Json single = visual_settings.is_object() ? visual_settings : Json::object();
    for (const char* key : {"background_encoded_image", "needle_encoded_image", "value_markers_encoded_font"}) {
        const auto it = single.find(key);
        if (it != single.end() && it->is_string()) *it = style_unbase64_of(it->get<std::string>());
    }
    return from_json(single);
}

Json AnalogStyle::to_json() const {
    Json out = Json::object();
#define VELMOR_ANALOG_STYLE_WRITE(key, type, def) out[#key] = style_write(key);
    VELMOR_ANALOG_STYLE_KEYS(VELMOR_ANALOG_STYLE_WRITE)
#undef VELMOR_ANALOG_STYLE_WRITE
    return out;
}

Json AnalogStyle::to_stored_json() const {
    Json out = to_json();
    for (const char* key : {"background_encoded_image", "needle_encoded_image", "value_markers_encoded_font"})
        out[key] = style_base64_of(out[key].get<std::string>());
    return out;
}

AnalogStyle AnalogStyle::legacy(double min_value, double max_value, int laps) {
    AnalogStyle s;
    s.angle_start = -180;
    s.angle_end = 90;
    s.extra_angle = 0.0;
    s.major_ticks_value_interval = std::max(ANALOG_MIN_INTERVAL, max_value - min_value);
    s.minor_ticks_count = 0;
    s.background_color = {0, 0, 0, 0};
    s.label_markers_color = {0, 0, 0, 1};
    s.major_ticks_color = {1, 0, 0, 0};
    s.minor_ticks_color = {0, 0, 0, 1};
    s.needle_color = {1, 0, 0, 1};
    s.needle_encoded_image.clear();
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
    s.sweep_line_properties = {{0, 0, 0, 0.5}, {1, 0, 0, 1}, false, std::min(0.35, 0.13 * std::max(0, laps)), 0.0};
    s.channel_alert_element = "sweep";
    return s;
}

}  // namespace velmor::gauges
