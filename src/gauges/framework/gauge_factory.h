#pragma once
// The one table of gauge types: for each type key the gauge to create, the editor tabs that
// configure it, the channels it always requests and the tabs that hold the channels the user
// picked. The gauge host creates gauges and works out their channels through it; the gauge
// editor builds its tabs from it.
//
// Types whose gauge is not built yet create a PlaceholderGauge that names the type; the issue
// that builds a type replaces its row's factory.

#include "core/json.h"
#include "gauges/framework/base_gauge.h"

#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QQmlEngine;
class QQuickItem;

namespace velmor::gauges {

// One editor tab of a type. The channel pickers are described by their options; the other tabs
// by the view's name. build makes the tab's view; until the editor is built it makes nothing.
struct GaugeTabBuilder {
    std::string tab;
    std::string view;            // "SingleChannelSelectionView", "AnalogGaugeCustomizationView", ...
    bool color_override = true;  // pickers: the colour override is offered
    bool deselectable = false;   // pickers: a second tap clears the choice
    std::function<QObject*()> build;
};

struct GaugeRegistryEntry {
    // Creates the gauge (with its look, built through the context's engine) in parent for a
    // configuration; config is given only to config-aware entries, else null.
    std::function<BaseGauge*(const GaugeContext&, QQuickItem* parent, const Json* config)> factory;
    bool config_aware = false;
    std::vector<GaugeTabBuilder> customization_builders;
    std::vector<std::string> preset_channels;
    std::vector<std::string> user_channel_keys;
    // The QML type of the gauge ("AnalogGauge", "PlaceholderGauge"), for the record.
    QString widget;
};

// The registry, built afresh on every call (two calls never share builders). Type keys in the
// order of the type list.
std::map<std::string, GaugeRegistryEntry> get_gauge_map();
// The type keys in table order (17, "Track Map" included).
const std::vector<std::string>& gauge_type_keys();

// A new gauge of the type in parent, its look built through the context's engine and the
// context given to it; null for an unknown key or a failed look (logged).
BaseGauge* gauge_factory_create(const std::string& type_key, const GaugeContext& context, QQuickItem* parent,
                                const Json* gauge_config = nullptr);
std::vector<std::string> gauge_factory_get_preset_channels(const std::string& type_key);
std::vector<std::string> gauge_factory_get_user_channel_keys(const std::string& type_key);
std::vector<GaugeTabBuilder> gauge_factory_get_config_screen_builders(const std::string& type_key);

// Type key -> {"display_name": text} for every key but "Track Map".
Json get_gauges_info_from_factory();
// The type key with that display name, or none.
std::optional<std::string> get_gauge_factory_name(const std::string& display_name);
// "Tiny Digital" -> "Digital", "Track Map" -> "Map View"; any other key unchanged.
std::string migrate_gauge_type(const std::string& type_key);
// Replaces an old type key of the configuration in place; true (logged) when it did.
bool migrate_gauge_config(Json& config);

// The channels a configuration's gauge asks for: each user channel tab's "channel" (a list
// whole, text as one name, anything else skipped), then the type's preset channels, without
// repeats, in that order.
std::vector<std::string> gauge_channels(const Json& config);

// Application-level values of the map gauge (the satellite tile source, with the login's token),
// replaced by add_gauge_parameters("Map View", ...) after every login. Kept in memory only.
const Json& map_view_extra_config_values();
void add_gauge_parameters(const std::string& gauge_name, const Json& values);

}  // namespace velmor::gauges
