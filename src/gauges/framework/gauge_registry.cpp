// The gauge registry's calls over the type table (gauge_factory.h): creation with a row's look,
// channels, display names and old keys. The table itself (its rows and lookup) is assembled in
// gauges/gauge_table.cpp, above the kinds it names.
#include "gauges/framework/gauge_factory.h"

#include "core/log.h"
#include "gauges/framework/placeholder_gauge.h"

#include <QQuickItem>
#include <algorithm>

namespace velmor::gauges {

namespace {

const QString GAUGES_MODULE = QStringLiteral("Velmor.Gauges");

const GaugeType* gauge_row(const std::string& type_key) { return get_gauge_map().find(type_key); }

}  // namespace

// A key with no row is logged and gives null, so callers must check the result before using it.
BaseGauge* gauge_factory_create(const std::string& type_key, const GaugeContext& context, QQuickItem* parent,
                                const Json* gauge_config) {
    const GaugeType* row = gauge_row(type_key);
    if (!row) {
        log_warning("GaugeFactory: no gauge type {}", log_payload(type_key));
        return nullptr;
    }
    // The chooser runs only when the row is config_aware and has one; otherwise the row's fixed
    // look is used. gauge_config goes to it as it came, null included, so a chooser has to cope
    // with having no configuration.
    const QString look = row->config_aware && row->choose_look ? row->choose_look(gauge_config) : row->look;
    BaseGauge* gauge = gauge_create_with_look(look, context, parent);
    // A type not built yet names the type it stands for (an old key its new one).
    if (auto* placeholder = qobject_cast<PlaceholderGauge*>(gauge))
        placeholder->set_type_key(QString::fromStdString(migrate_gauge_type(row->key)));
    // Still null when the look could not be made: qobject_cast gives null for a null gauge, so the
    // placeholder step above is then skipped.
    return gauge;
}

BaseGauge* gauge_create_with_look(const QString& look, const GaugeContext& context, QQuickItem* parent) {
    BaseGauge* gauge = uix::make_with_look<BaseGauge, uix::NoBareType>(context.engine, GAUGES_MODULE, look, parent);
    // The context arrives only after construction, so a gauge's constructor and its look's first
    // bindings run before it is set.
    if (gauge) gauge->set_context(context);
    return gauge;
}

// An unknown key gives the same empty list as a type without presets; callers cannot tell the two
// apart here.
std::vector<std::string> gauge_factory_get_preset_channels(const std::string& type_key) {
    const GaugeType* row = gauge_row(type_key);
    return row ? row->preset_channels : std::vector<std::string>{};
}

std::vector<std::string> gauge_factory_get_user_channel_keys(const std::string& type_key) {
    const GaugeType* row = gauge_row(type_key);
    return row ? row->user_channel_keys : std::vector<std::string>{};
}

std::vector<GaugeTab> gauge_factory_get_config_screen_builders(const std::string& type_key) {
    const GaugeType* row = gauge_row(type_key);
    return row ? row->tabs : std::vector<GaugeTab>{};
}

Json get_gauges_info_from_factory() {
    Json info = Json::object();
    for (const GaugeType& row : get_gauge_map())
        if (!row.display_name.empty()) info[row.key] = {{"display_name", row.display_name}};
    return info;
}

// The first row in table order wins if two share a display name. Rows without one are skipped, so
// an empty display_name finds nothing.
std::optional<std::string> get_gauge_factory_name(const std::string& display_name) {
    for (const GaugeType& row : get_gauge_map())
        if (!row.display_name.empty() && row.display_name == display_name) return row.key;
    return std::nullopt;
}

// One step is enough, since neither new key is itself an old one: "Tiny Digital" gives "Digital",
// and "Digital" gives itself. Running it again on its own result is harmless.
std::string migrate_gauge_type(const std::string& type_key) {
    if (type_key == "Tiny Digital") return "Digital";
    if (type_key == "Track Map") return "Map View";
    return type_key;
}

// Rewrites the key in place and returns true only when the text changed, so a second call on the
// same config returns false. A missing level or a value of another form leaves the config
// untouched.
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

std::vector<std::string> gauge_channels(const Json& config) {
    const GaugeType* row = gauge_row(config_gauge_type(config));
    std::vector<std::string> out;
    if (!row) return out;
    // Keeps the first place of a repeated name. User channels A, B followed by presets B, C give
    // A, B, C.
    const auto add = [&out](const std::string& name) {
        if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(name);
    };
    // A row with its own user_channels function answers from the whole config; its
    // user_channel_keys are then not read here.
    if (row->user_channels) {
        for (const std::string& c : row->user_channels(config)) add(c);
    } else {
        for (const std::string& tab : row->user_channel_keys) {
            // One tab may hold a single name or a list of them. Anything else, such as null for a
            // channel not chosen yet, adds nothing.
            const Json& channel = config_at(config, {tab.c_str(), "channel"});
            if (channel.is_string()) {
                add(channel.get<std::string>());
            } else if (channel.is_array()) {
                for (const Json& c : channel)
                    if (c.is_string()) add(c.get<std::string>());
            }
        }
    }
    for (const std::string& c : row->preset_channels) add(c);
    return out;
}

void add_gauge_parameters(MapTileSource& tiles, const std::string& gauge_name, const Json& values,
                          std::function<Json()> headers) {
    // Other gauges leave tiles exactly as it was, headers included. For the map, values that are
    // not an object become an empty one, so readers of tiles.values can look keys up without
    // testing its form.
    if (gauge_name != "Map View") return;
    tiles.values = values.is_object() ? values : Json::object();
    tiles.request_headers = std::move(headers);
}

}  // namespace velmor::gauges
