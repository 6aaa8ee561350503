/*
 * Connects the linear style's key list to the shared StyleTable, which does the reading and
 * writing of JSON. The conversions and rows() go through one table, and keys() is derived from its
 * rows, so they agree on names and order. legacy() stands apart and sets its members by hand.
 */
#include "gauges/linear/linear_style.h"

#include "core/log.h"

#include <algorithm>

namespace velmor::gauges {

namespace {

const StyleTable<LinearStyle>& linear_style_table() {
    // Each key becomes a row that joins its text name, its spec and a reader and writer for the
    // member of the same name, so renaming a member also renames its JSON key.
    static const StyleTable<LinearStyle> table("LinearGauge", {
#define VELMOR_LINEAR_STYLE_ROW(key, type, def, spec) \
    {{#key, spec, {}}, &style_member_read<&LinearStyle::key>, &style_member_write<&LinearStyle::key>},
        VELMOR_LINEAR_STYLE_KEYS(VELMOR_LINEAR_STYLE_ROW)
#undef VELMOR_LINEAR_STYLE_ROW
    });
    return table;
}

}  // namespace

const std::vector<std::string>& LinearStyle::keys() {
    static const std::vector<std::string> k = [] {
        std::vector<std::string> out;
        for (const StyleRow& row : rows()) out.push_back(row.key);
        return out;
    }();
    return k;
}

const StyleRows& LinearStyle::rows() { return linear_style_table().rows; }

LinearStyle LinearStyle::from_json(const Json& settings) { return linear_style_table().from_json(settings); }

LinearStyle LinearStyle::from_stored_json(const Json& visual_settings) {
    return linear_style_table().from_stored_json(visual_settings);
}

Json LinearStyle::to_json() const { return linear_style_table().to_json(*this); }

Json LinearStyle::to_stored_json() const { return linear_style_table().to_stored_json(*this); }

LinearStyle LinearStyle::legacy() {
    // Members not set below keep their header defaults, so the sweep line and the central value
    // label stay shown.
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
