/*
 * Finds the record of the channel chosen in a configuration and lays that channel's overrides over
 * a copy of it; also supplies the empty context that holders start with.
 */
#include "gauges/framework/editor_context.h"

#include "gauges/framework/gauge_config.h"

namespace velmor::gauges {

std::optional<ChannelMeta> editor_channel_meta(const Json& config, const std::vector<ChannelMeta>& channels) {
    if (channels.empty()) return std::nullopt;
    const Json& chosen = config_at(config, {"Channel", "channel"});
    if (!chosen.is_string()) return std::nullopt;
    const std::string name = chosen.get<std::string>();
    std::optional<ChannelMeta> found;
    for (const ChannelMeta& m : channels)
        if (m.name == name) found = m;  // the last match wins
    if (!found) return std::nullopt;
    const Json& ov = config_at(config, {"Channel", "overrides"});
    // The const operator[] needs an existing key, hence contains first.
    if (ov.is_object() && ov.contains(name) && ov[name].is_object()) {
        const Json& o = ov[name];
        // Each field is taken on its own: an override with only min_value keeps the record's max
        // and precision.
        if (o.contains("min_value") && o["min_value"].is_number()) found->min = o["min_value"].get<double>();
        if (o.contains("max_value") && o["max_value"].is_number()) found->max = o["max_value"].get<double>();
        if (o.contains("precision") && o["precision"].is_number()) found->precision = int(o["precision"].get<double>());
    }
    return found;
}

const EditorContext& EditorContextHolder::empty() {
    // Static, because holders keep a pointer to it.
    static const EditorContext none;
    return none;
}

}  // namespace velmor::gauges
