/*
 * Converts the digital style to and from JSON through one table built from the key list in the
 * header. Each table row joins a key's descriptor to functions that read and write the matching
 * struct member, so a key added to that list reaches the struct and the conversions together. The
 * legacy style is written out by hand instead.
 */
#include "gauges/digital/digital_style.h"

#include "core/log.h"

#include <algorithm>

namespace velmor::gauges {

namespace {

const StyleTable<DigitalStyle>& digital_style_table() {
    static const StyleTable<DigitalStyle> table("DigitalGauge", {
#define VELMOR_DIGITAL_STYLE_ROW(key, type, def, spec) \
    {{#key, spec, {}}, &style_member_read<&DigitalStyle::key>, &style_member_write<&DigitalStyle::key>},
        VELMOR_DIGITAL_STYLE_KEYS(VELMOR_DIGITAL_STYLE_ROW)
#undef VELMOR_DIGITAL_STYLE_ROW
    });
    return table;
}

}  // namespace

const std::vector<std::string>& DigitalStyle::keys() {
    // The names are collected once, in row order.
    static const std::vector<std::string> k = [] {
        std::vector<std::string> out;
        for (const StyleRow& row : rows()) out.push_back(row.key);
        return out;
    }();
    return k;
}

const StyleRows& DigitalStyle::rows() { return digital_style_table().rows; }

DigitalStyle DigitalStyle::from_json(const Json& settings) { return digital_style_table().from_json(settings); }

DigitalStyle DigitalStyle::from_stored_json(const Json& visual_settings) {
    return digital_style_table().from_stored_json(visual_settings);
}

Json DigitalStyle::to_json() const { return digital_style_table().to_json(*this); }

Json DigitalStyle::to_stored_json() const { return digital_style_table().to_stored_json(*this); }

// Sets all 15 keys, so a changed default in the key list leaves this look alone; a new key has to
// be added here by hand. The background repeats the value of
// DigitalGauge::LEGACY_BACKGROUND_COLOR.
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
