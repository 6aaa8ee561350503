/*
 * Holds the table of gauge types and answers from it which look, editor tabs and channels a type
 * has. get_gauge_map assembles a new map on each call, and creation and the lookups each find
 * their row in their own copy. Creating a gauge runs the row's factory, which leads to
 * make_gauge_look, where the QML engine builds the look and the context is handed over.
 * gauge_channels combines the channels named in a configuration with the row's presets. Old type
 * keys have to be renamed by migrate_gauge_config first, since "Tiny Digital" has no row.
 */
#include "gauges/framework/gauge_factory.h"

#include "core/log.h"
#include "core/text.h"
#include "gauges/framework/placeholder_gauge.h"
#include "uix/qml_factory.h"

#include <QQuickItem>
#include <algorithm>

namespace velmor::gauges {

namespace {

const QString GAUGES_MODULE = QStringLiteral("Velmor.Gauges");

// Null means failure: no engine, a look that could not be created, or a root object that is not a
// BaseGauge. The context is set before returning, so the caller can apply the configuration next.
BaseGauge* make_gauge_look(const GaugeContext& context, QQuickItem* parent, const QString& type) {
    if (!context.engine) {
        log_error("GaugeFactory: no QML engine to build {}", type.toStdString());
        return nullptr;
    }
    QObject* made = uix::create_qml_object(*context.engine, GAUGES_MODULE, type, parent);
    auto* gauge = qobject_cast<BaseGauge*>(made);
    if (!gauge) {
        // An object of another type is destroyed here because no caller would get a pointer to it;
        // deleting null does nothing when creation itself failed.
        delete made;
        return nullptr;
    }
    if (parent) gauge->setParentItem(parent);
    gauge->set_context(context);
    return gauge;
}

// The gauge of a type that is not built yet.
auto placeholder_factory(const std::string& type_key) {
    // The key is captured by value because the factory is called after this function has returned.
    // A failed look stays null: the cast of null gives null, and g is returned as it is.
    return [type_key](const GaugeContext& context, QQuickItem* parent, const Json*) -> BaseGauge* {
        BaseGauge* g = make_gauge_look(context, parent, QStringLiteral("PlaceholderGauge"));
        if (auto* p = qobject_cast<PlaceholderGauge*>(g)) p->set_type_key(QString::fromStdString(type_key));
        return g;
    };
}

GaugeTabBuilder single_picker(std::string tab, bool color = true, bool deselectable = false) {
    return {std::move(tab), "SingleChannelSelectionView", color, deselectable, {}};
}
GaugeTabBuilder multi_picker(std::string tab, bool color = true) {
    return {std::move(tab), "MultiChannelSelectionView", color, false, {}};
}
GaugeTabBuilder settings_tab(std::string tab, std::string view) { return {std::move(tab), std::move(view), true, false, {}}; }

const std::vector<std::string> GAUGE_TIME_DISTANCE{GaugeConfig::time_channel, GaugeConfig::distance_channel};

// One object for the whole run, created on first use. add_gauge_parameters assigns into it, so a
// reference from map_view_extra_config_values shows the newest values.
Json& map_view_values() {
    static Json values = Json::object();
    return values;
}

}  // namespace

// get_gauge_map cannot supply this order, as std::map sorts by key. get_gauges_info_from_factory
// walks this list, so a type needs an entry here as well as a row to be offered by display name.
const std::vector<std::string>& gauge_type_keys() {
    static const std::vector<std::string> keys{
        "Line Chart", "Time Gap", "Heat Chart", "Thermal Image", "Analog", "Digital", "Lap Time", "Time Delta",
        "Raw Channels", "Bargraph", "Scatter Plot", "Histogram", "Video", "Map View", "Track Map", "Overview", "Bitmap",
    };
    return keys;
}

std::map<std::string, GaugeRegistryEntry> get_gauge_map() {
    std::map<std::string, GaugeRegistryEntry> m;
    // Adds a row under key to the local map. emplace leaves an existing row as it is, so a second
    // call with the same key changes nothing.
    const auto placeholder = [&](const std::string& key, std::vector<GaugeTabBuilder> tabs, std::vector<std::string> preset,
                                 std::vector<std::string> user) {
        GaugeRegistryEntry e;
        e.factory = placeholder_factory(key);
        e.customization_builders = std::move(tabs);
        e.preset_channels = std::move(preset);
        e.user_channel_keys = std::move(user);
        e.widget = QStringLiteral("PlaceholderGauge");
        m.emplace(key, std::move(e));
    };
    placeholder("Line Chart", {multi_picker("Channel")}, GAUGE_TIME_DISTANCE, {"Channel"});
    placeholder("Time Gap", {}, GAUGE_TIME_DISTANCE, {});
    // A built type keeps its table row (tabs and channels) and gets its own look.
    const auto built_row = [&](const std::string& key, const QString& look) {
        // at throws std::out_of_range for a missing key, so a type's placeholder call has to come
        // before its built_row call.
        auto& e = m.at(key);
        e.factory = [look](const GaugeContext& context, QQuickItem* parent, const Json*) {
            return make_gauge_look(context, parent, look);
        };
        e.widget = look;
    };
    placeholder("Heat Chart", {multi_picker("Channel", false)}, GAUGE_TIME_DISTANCE, {"Channel"});
    // The channel is stored in the Settings tab here, so gauge_channels reads "Settings" ->
    // "channel" instead of a picker tab.
    placeholder("Thermal Image", {settings_tab("Settings", "ThermalImageCustomizationView")}, {}, {"Settings"});
    {
        GaugeRegistryEntry e;
        e.factory = [](const GaugeContext& context, QQuickItem* parent, const Json*) {
            return make_gauge_look(context, parent, QStringLiteral("AnalogGauge"));
        };
        e.customization_builders = {single_picker("Channel"), settings_tab("Settings", "AnalogGaugeCustomizationView")};
        e.user_channel_keys = {"Channel"};
        e.widget = QStringLiteral("AnalogGauge");
        m.emplace("Analog", std::move(e));
    }
    placeholder("Digital",
                {single_picker("Channel"), settings_tab("Text Values", "DigitalGaugeTextValues"),
                 settings_tab("Settings", "DigitalGaugeCustomizationView")},
                {}, {"Channel"});
    built_row("Digital", QStringLiteral("DigitalGauge"));
    placeholder("Lap Time", {}, {"ElapsedTime", "PredTime", "LapTime", "CurrentLap", "LapCount"}, {});
    placeholder("Time Delta", {}, {"LapDelta"}, {});
    placeholder("Raw Channels", {}, {"*"}, {});
    built_row("Lap Time", QStringLiteral("LapTimeGauge"));
    built_row("Time Delta", QStringLiteral("TimeDeltaGauge"));
    built_row("Raw Channels", QStringLiteral("RawChannelsGauge"));
    placeholder("Bargraph", {single_picker("Channel"), settings_tab("Settings", "LinearGaugeCustomizationView")}, {},
                {"Channel"});
    built_row("Bargraph", QStringLiteral("LinearGauge"));
    placeholder("Scatter Plot", {single_picker("X Axis"), single_picker("Y Axis"), single_picker("Heat", false, true)},
                {}, {"X Axis", "Y Axis", "Heat"});
    placeholder("Histogram", {single_picker("Channel")}, {}, {"Channel"});
    placeholder("Video", {settings_tab("Settings", "VideoCustomizationView")}, {"ElapsedTime", "SessionTime"}, {});
    for (const char* key : {"Map View", "Track Map"}) {
        placeholder(key,
                    {settings_tab("Track", "TrackCustomizationView"), single_picker("Heat", false, true),
                     settings_tab("Settings", "MapViewCustomizationView")},
                    GaugeConfig::position_channels, {"Heat"});
        // The renderer follows the configuration's view mode; both are still placeholders.
        auto& e = m.at(key);
        e.config_aware = true;
        // Replaces the factory made with key, so that a "Track Map" placeholder is also given "Map
        // View" as its type key.
        e.factory = placeholder_factory("Map View");
    }
    placeholder("Overview", {settings_tab("Settings", "OverviewCustomizationView")}, {}, {"Settings"});
    placeholder("Bitmap", {single_picker("Channel"), settings_tab("Settings", "BitmapCustomizationView")}, {},
                {"Channel"});
    return m;
}

BaseGauge* gauge_factory_create(const std::string& type_key, const GaugeContext& context, QQuickItem* parent,
                                const Json* gauge_config) {
    const auto map = get_gauge_map();
    const auto it = map.find(type_key);
    if (it == map.end() || !it->second.factory) {
        log_warning("GaugeFactory: no gauge type {}", log_payload(type_key));
        return nullptr;
    }
    // Types that are not config_aware get null even when the caller passed a configuration, and an
    // aware factory must accept null too, the default argument.
    return it->second.factory(context, parent, it->second.config_aware ? gauge_config : nullptr);
}

std::vector<std::string> gauge_factory_get_preset_channels(const std::string& type_key) {
    const auto map = get_gauge_map();
    const auto it = map.find(type_key);
    return it == map.end() ? std::vector<std::string>{} : it->second.preset_channels;
}

std::vector<std::string> gauge_factory_get_user_channel_keys(const std::string& type_key) {
    const auto map = get_gauge_map();
    const auto it = map.find(type_key);
    return it == map.end() ? std::vector<std::string>{} : it->second.user_channel_keys;
}

std::vector<GaugeTabBuilder> gauge_factory_get_config_screen_builders(const std::string& type_key) {
    auto map = get_gauge_map();
    const auto it = map.find(type_key);
    // The map belongs to this call alone, so the tabs can be moved out of it without a later call
    // missing them.
    return it == map.end() ? std::vector<GaugeTabBuilder>{} : std::move(it->second.customization_builders);
}

Json get_gauges_info_from_factory() {
    Json info = Json::object();
    for (const std::string& key : gauge_type_keys()) {
        // Without this skip the old key "Track Map" would be offered next to "Map View", which
        // migrate_gauge_type turns it into.
        if (key == "Track Map") continue;
        info[key] = {{"display_name", key == "Bargraph" ? std::string("Linear") : key}};
    }
    return info;
}

// Searches by display name, not key: "Linear" gives "Bargraph", while "Bargraph" and "Track Map"
// give nothing.
std::optional<std::string> get_gauge_factory_name(const std::string& display_name) {
    const Json info = get_gauges_info_from_factory();
    for (const auto& [key, value] : info.items())
        if (value.at("display_name") == display_name) return key;
    return std::nullopt;
}

std::string migrate_gauge_type(const std::string& type_key) {
    if (type_key == "Tiny Digital") return "Digital";
    if (type_key == "Track Map") return "Map View";
    return type_key;
}

bool migrate_gauge_config(Json& config) {
    if (!config.is_object()) return false;
    const auto tab = config.find("Gauge Type");
    if (tab == config.end() || !tab->is_object()) return false;
    const auto gauge = tab->find("gauge");
    if (gauge == tab->end() || !gauge->is_string()) return false;
    const std::string old = gauge->get<std::string>();
    const std::string migrated = migrate_gauge_type(old);
    if (migrated == old) return false;
    *gauge = migrated;
    log_info("AnalysisWidget: migrated gauge {} to {}", old, migrated);
    return true;
}

// For example, a Line Chart with "Channel" -> "channel" ["Speed", "Distance"] gives Speed,
// Distance, ElapsedTime: the preset Distance is already present and is not added again. A type key
// without a row gives an empty list.
std::vector<std::string> gauge_channels(const Json& config) {
    const std::string type = config_gauge_type(config);
    std::vector<std::string> out;
    const auto add = [&out](const std::string& name) {
        if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(name);
    };
    for (const std::string& tab : gauge_factory_get_user_channel_keys(type)) {
        const Json& channel = config_at(config, {tab.c_str(), "channel"});
        if (channel.is_string()) {
            add(channel.get<std::string>());
        } else if (channel.is_array()) {
            for (const Json& c : channel)
                if (c.is_string()) add(c.get<std::string>());
        }
    }
    for (const std::string& c : gauge_factory_get_preset_channels(type)) add(c);
    return out;
}

const Json& map_view_extra_config_values() { return map_view_values(); }

void add_gauge_parameters(const std::string& gauge_name, const Json& values) {
    if (gauge_name != "Map View") return;
    // The new values replace the old ones whole, so a key left out of this call does not survive
    // from an earlier one.
    map_view_values() = values.is_object() ? values : Json::object();
}

}  // namespace velmor::gauges
