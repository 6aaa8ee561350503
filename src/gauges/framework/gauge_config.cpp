/*
 * Creates the shared gauge configuration and reads values out of it, with config_at doing the
 * level checks for the two readers below it.
 */
#include "gauges/framework/gauge_config.h"

namespace velmor::gauges {

GaugeConfigRef make_gauge_config(Json config) {
    return std::make_shared<Json>(config.is_object() ? std::move(config) : Json::object());
}

// The result refers into config or to one shared null, so config must outlive it; an empty path
// returns config itself.
const Json& config_at(const Json& config, std::initializer_list<const char*> path) {
    static const Json none;
    const Json* at = &config;
    for (const char* key : path) {
        if (!at->is_object()) return none;
        const auto it = at->find(key);
        if (it == at->end()) return none;
        at = &*it;
    }
    return *at;
}

std::optional<std::vector<std::string>> stored_channel_list(const Json& gauge_config) {
    const Json& stored = config_at(gauge_config, {"Settings", "channel"});
    // A stored empty list yields an empty vector, distinct from nullopt.
    if (!stored.is_array()) return std::nullopt;
    std::vector<std::string> out;
    for (const Json& c : stored)
        if (c.is_string()) out.push_back(c.get<std::string>());
    return out;
}

std::string config_gauge_type(const Json& config) {
    const Json& type = config_at(config, {"Gauge Type", "gauge"});
    return type.is_string() ? type.get<std::string>() : std::string();
}

}  // namespace velmor::gauges
