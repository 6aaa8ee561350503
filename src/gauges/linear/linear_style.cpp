#include "gauges/linear/linear_style.h"

#include "core/log.h"

#include <algorithm>

namespace velmor::gauges {

namespace {

constexpr const char* LINEAR_IMAGE_KEYS[] = {"needle_encoded_image", "background_encoded_image", "mask_encoded_image"};

bool linear_read(const Json& j, SweepLineProperties& out) {
    if (!j.is_array() || j.size() != 5) return false;
    SweepLineProperties p;
    if (!style_read(j[0], p.track) || !style_read(j[1], p.active) || !style_read(j[2], p.glow) ||
        !style_read(j[3], p.width) || !style_read(j[4], p.inset))
        return false;
    out = p;
    return true;
}
template <typename V>
bool linear_read(const Json& j, V& out) {
    return style_read(j, out);
}
Json linear_write(const SweepLineProperties& p) {
    return Json::array({style_write(p.track), style_write(p.active), p.glow, p.width, p.inset});
}
template <typename V>
Json linear_write(const V& v) {
    return style_write(v);
}

void clamp_linear_style(LinearStyle& s) {
    const auto one_of = [](std::string& v, std::initializer_list<const char*> allowed) {
        for (const char* a : allowed)
            if (v == a) return;
        v = *allowed.begin();
    };
    one_of(s.channel_alert_element, {"background", "needle", "sweep"});
    one_of(s.orientation, {"horizontal", "vertical"});
    one_of(s.movement_direction, {"left-to-right", "right-to-left", "bottom-to-top", "top-to-bottom"});
    if (!(s.channel_value_multiplier > 0)) s.channel_value_multiplier = 1;
    if (!(s.major_ticks_value_interval >= 1e-6)) s.major_ticks_value_interval = 1e-6;
    s.minor_ticks_count = std::clamp(s.minor_ticks_count, 0, 20);
    if (!tile_layout_offered(s.gauge_grouping_layout)) s.gauge_grouping_layout = {2, 2};
    for (double* v : {&s.major_ticks_offset_pct, &s.major_ticks_length_pct, &s.major_ticks_thickness_pct,
                      &s.minor_ticks_offset_pct, &s.minor_ticks_length_pct, &s.minor_ticks_thickness_pct,
                      &s.label_markers_offset_pct, &s.label_markers_font_size_pct})
        *v = std::clamp(*v, 0.0, 1.0);
    for (double& v : s.needle_size_pct) v = std::clamp(v, 0.0, 2.0);
    s.needle_offset_pct = std::clamp(s.needle_offset_pct, -2.0, 2.0);
    for (double& v : s.central_markers_font_size_pct) v = std::clamp(v, 0.0, 1.0);
    for (Vec2& o : s.central_markers_offsets_pct)
        for (double& v : o) v = std::clamp(v, -1.0, 2.0);
    s.sweep_line_properties.width = std::clamp(s.sweep_line_properties.width, 0.0, 1.0);
    s.sweep_line_properties.inset = std::clamp(s.sweep_line_properties.inset, -1.0, 2.0);
}

}  // namespace

const std::vector<std::string>& LinearStyle::keys() {
    static const std::vector<std::string> k{
#define VELMOR_LINEAR_STYLE_NAME(key, type, def) #key,
        VELMOR_LINEAR_STYLE_KEYS(VELMOR_LINEAR_STYLE_NAME)
#undef VELMOR_LINEAR_STYLE_NAME
    };
    return k;
}

LinearStyle LinearStyle::from_json(const Json& settings) {
    LinearStyle s;
    if (!settings.is_object()) return s;
#define VELMOR_LINEAR_STYLE_READ(key, type, def)                                                \
    if (const auto it = settings.find(#key); it != settings.end() && !linear_read(*it, s.key)) \
        log_warning("LinearGauge: style key {} has a value of the wrong form; default kept", #key);
    VELMOR_LINEAR_STYLE_KEYS(VELMOR_LINEAR_STYLE_READ)
#undef VELMOR_LINEAR_STYLE_READ
    clamp_linear_style(s);
    return s;
}

LinearStyle LinearStyle::from_stored_json(const Json& visual_settings) {
    Json single = visual_settings.is_object() ? visual_settings : Json::object();
    for (const char* key : LINEAR_IMAGE_KEYS)
        if (const auto it = single.find(key); it != single.end() && it->is_string())
            *it = style_unbase64_of(it->get<std::string>());
    return from_json(single);
}

Json LinearStyle::to_json() const {
    Json out = Json::object();
#define VELMOR_LINEAR_STYLE_WRITE(key, type, def) out[#key] = linear_write(key);
    VELMOR_LINEAR_STYLE_KEYS(VELMOR_LINEAR_STYLE_WRITE)
#undef VELMOR_LINEAR_STYLE_WRITE
    return out;
}

Json LinearStyle::to_stored_json() const {
    Json out = to_json();
    for (const char* key : LINEAR_IMAGE_KEYS) out[key] = style_base64_of(out[key].get<std::string>());
    return out;
}

LinearStyle LinearStyle::legacy() {
    LinearStyle s;
    s.needle_encoded_image.clear();
    s.show_needle = false;
    s.show_central_channel_name = false;
    s.show_central_channel_unit = false;
    s.show_label_markers = s.show_major_ticks = s.show_minor_ticks = false;
    s.major_ticks_value_interval = 25;
    s.sweep_line_properties = {{1, 1, 1, 0}, {1, 0, 0, 1}, false, 1.0, 0.0};
    s.gauge_grouping_layout = {1, 4};
    s.central_markers_font_size_pct = {0.5, 0.1};
    s.central_markers_offsets_pct = {Vec2{0.0, 0.5}, Vec2{0.0, 1.0}};
    s.background_color = {0, 0, 0, 0};
    return s;
}

}  // namespace velmor::gauges
