#include "gauges/digital/digital_style.h"

#include "core/log.h"

#include <algorithm>

namespace velmor::gauges {

namespace {

void clamp_digital_style(DigitalStyle& s) {
    s.corner_radius_pct = std::clamp(s.corner_radius_pct, 0.0, 1.0);
    s.outline_thickness_pct = std::clamp(s.outline_thickness_pct, 0.0, 1.0);
    for (double& v : s.channel_labels_font_size_pct) v = std::clamp(v, 0.0, 1.0);
    const auto one_of = [](std::string& v, std::initializer_list<const char*> allowed) {
        for (const char* a : allowed)
            if (v == a) return;
        v = *allowed.begin();
    };
    one_of(s.channel_alert_element, {"background", "outline", "channel_value"});
    one_of(s.channel_name_position, {"bottom", "top"});
    one_of(s.channel_unit_position, {"bottom", "top"});
    if (!tile_layout_offered(s.gauge_grouping_layout)) s.gauge_grouping_layout = {2, 2};
}

}  // namespace

const std::vector<std::string>& DigitalStyle::keys() {
    static const std::vector<std::string> k{
#define VELMOR_DIGITAL_STYLE_NAME(key, type, def) #key,
        VELMOR_DIGITAL_STYLE_KEYS(VELMOR_DIGITAL_STYLE_NAME)
#undef VELMOR_DIGITAL_STYLE_NAME
    };
    return k;
}

DigitalStyle DigitalStyle::from_json(const Json& settings) {
    DigitalStyle s;
    if (!settings.is_object()) return s;
#define VELMOR_DIGITAL_STYLE_READ(key, type, def)                                                   \
    if (const auto it = settings.find(#key); it != settings.end() && !style_read(*it, s.key)) \
        log_warning("DigitalGauge: style key {} has a value of the wrong form; default kept", #key);
    VELMOR_DIGITAL_STYLE_KEYS(VELMOR_DIGITAL_STYLE_READ)
#undef VELMOR_DIGITAL_STYLE_READ
    clamp_digital_style(s);
    return s;
}

DigitalStyle DigitalStyle::from_stored_json(const Json& visual_settings) {
    Json single = visual_settings.is_object() ? visual_settings : Json::object();
    if (const auto it = single.find("background_encoded_image"); it != single.end() && it->is_string())
        *it = style_unbase64_of(it->get<std::string>());
    return from_json(single);
}

Json DigitalStyle::to_json() const {
    Json out = Json::object();
#define VELMOR_DIGITAL_STYLE_WRITE(key, type, def) out[#key] = style_write(key);
    VELMOR_DIGITAL_STYLE_KEYS(VELMOR_DIGITAL_STYLE_WRITE)
#undef VELMOR_DIGITAL_STYLE_WRITE
    return out;
}

Json DigitalStyle::to_stored_json() const {
    Json out = to_json();
    out["background_encoded_image"] = style_base64_of(background_encoded_image);
    return out;
}

DigitalStyle DigitalStyle::legacy() {
    DigitalStyle s;
    s.corner_radius_pct = 0.5;
    s.outline_thickness_pct = 0.05;
    s.background_color = {0.12, 0.12, 0.12, 1};
    s.outline_color = {0, 0, 1, 1};
    s.channel_alert_element = "background";
    s.channel_name_position = "bottom";
    s.channel_unit_position = "top";
    s.channel_labels_colors = {Rgba{0.87, 0.87, 0.87, 1}, Rgba{0.87, 0.87, 0.87, 1}, Rgba{0.87, 0.87, 0.87, 1}};
    s.background_encoded_image.clear();
    s.assets_md5_hash = Json{{"background", ""}};
    s.show_channel_name = true;
    s.show_channel_unit = false;
    s.show_outline = true;
    s.channel_labels_font_size_pct = {0.5, 0.25, 0.0};
    s.gauge_grouping_layout = {1, 4};
    return s;
}

}  // namespace velmor::gauges
