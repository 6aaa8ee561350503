#pragma once
// The gauge configuration dictionary: one JSON object per gauge, keyed by editor tab ("Gauge
// Type", "Channel", "Settings", ...), each tab an object of its own. The page, the gauge host and
// the gauge share the one object (GaugeConfigRef); a gauge may write into it in place. Readers
// treat every missing level as empty.

#include "core/json.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmor::gauges {

using GaugeConfigRef = std::shared_ptr<Json>;

// Channel names the framework and the charts agree on.
struct GaugeConfig {
    static inline const std::string time_channel = "ElapsedTime";
    static inline const std::string distance_channel = "Distance";
    static inline const std::vector<std::string> position_channels{"Position", "Latitude", "Longitude"};
};

// A new shared dictionary holding a copy of config (an empty object for anything else).
GaugeConfigRef make_gauge_config(Json config = Json::object());

// The value at the path of keys, or null when a level is missing or not an object.
const Json& config_at(const Json& config, std::initializer_list<const char*> path);

// The channel list stored in "Settings" -> "channel" (its texts; other entries are skipped), or
// nothing when the configuration stores no list there.
std::optional<std::vector<std::string>> stored_channel_list(const Json& gauge_config);

// The configuration's type key ("Gauge Type" -> "gauge"), or empty text when it has none.
std::string config_gauge_type(const Json& config);

}  // namespace velmor::gauges
