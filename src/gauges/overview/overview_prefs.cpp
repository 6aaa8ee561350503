/*
 * Describes the gauge's settings as a table of option rows, fills the gaps in stored preferences
 * from that table, and derives from them the channels to read. The option keys are put together
 * from a prefix and a corner's or sensor's key both where the rows are made and in
 * overview_channel_list(), so the two must change together. Preference values are read as strings:
 * a flag is on only as "1", and thresholds are a small JSON text. The last functions turn a sample
 * into a heat fraction or alert level and choose a grid for a number of laps.
 */
#include "gauges/overview/overview_prefs.h"

#include "core/prefs.h"
#include "core/text.h"
#include "gauges/framework/gauge_config.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace velmor::gauges {

namespace {

// The 1e15 bound keeps the cast within long long, where a double still holds whole numbers
// exactly. 92.5, infinities and NaN go to number_text().
std::string threshold_number(double v) {
    // Whole numbers as the tab writes them (210, not 210.0).
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
    return number_text(v);
}

StyleSpec overview_zones_spec() {
    std::vector<StyleChoice> choices{{Json("None"), "None"}};
    for (int n = 1; n <= OVERVIEW_MAX_ZONES; ++n) choices.push_back({Json(std::to_string(n)), std::to_string(n)});
    return style_choice(std::move(choices));
}

}  // namespace

// The rows are built at the first call and kept, so the returned reference stays valid.
const StyleRows& overview_option_rows() {
    static const StyleRows rows = [] {
        StyleRows out;
        const auto add = [&](const std::string& key, StyleSpec spec, Json def, const char* section, const std::string& title,
                             const std::string& desc = {}) {
            out.push_back({key, spec.in(section, title).described(desc), std::move(def)});
        };
        for (const auto& sensor : OVERVIEW_SENSORS) {
            const std::string key = sensor.key, name = sensor.name;
            std::string lower = name;
            // The cast matters: tolower() is undefined for a negative char.
            lower[0] = char(std::tolower(static_cast<unsigned char>(lower[0])));
            add(key + "_en", style_flag(), sensor.enabled, "Sensors", name, "Show the " + lower);
            add(key + "_channel", style_text(), sensor.channel, "Sensors", name + " channel", "The channel of the " + lower);
            // The default levels are stored as the text OverviewThresholds::parse() reads back.
            add(key + "_thresholds", style_text(), OverviewThresholds{sensor.warn, sensor.alert, sensor.inverted}.text(), "Sensors",
                name + " thresholds", "Warning and alert levels");
        }
        add("tire_temp_channel_prefix", style_text(), "TireTmp", "Tyres", "Tyre temperature channel prefix",
            "Followed by the corner and the zone, e.g. TireTmpLF1");
        add("brake_temp_channel_prefix", style_text(), "BrakeTmp", "Brakes", "Brake temperature channel prefix",
            "Followed by the corner, e.g. BrakeTmpLF");
        add("tire_pressure_channel_prefix", style_text(), "TirePress", "Tyres", "Tyre pressure channel prefix",
            "Followed by the corner, e.g. TirePressLF");
        // A corner has three texts in use: option goes into the keys, name into the titles, and
        // suffix into the channel names of overview_channel_list().
        for (const auto& c : OVERVIEW_CORNERS) {
            const std::string corner = c.name;
            StyleSpec zones = overview_zones_spec();
            // The spec's fallback and the row's default below are both 4, but are set apart:
            // changing one leaves the other.
            zones.fallback = "4";
            add(std::string("tire_zones_") + c.option, std::move(zones), "4", "Tyres", "Tyre zones " + corner,
                "Temperature zones across the " + corner + " tyre");
            add(std::string("brake_temp_") + c.option + "_en", style_flag(), false, "Brakes", "Brake temperature " + corner);
            add(std::string("tire_press_") + c.option + "_en", style_flag(), true, "Tyres", "Tyre pressure " + corner);
        }
        return out;
    }();
    return rows;
}

const PanelSettings& overview_panel() {
    static const PanelSettings p{"overview",
                                 "overview_prefs",
                                 QStringLiteral("quorvane/uix/gauge/overview/overview_settings.json"),
                                 QStringLiteral("Overview Settings"),
                                 overview_option_rows,
                                 {"warn_alert_editor", "spin_editor"}};
    return p;
}

// Never fails on bad text: what is not a JSON object gives the defaults, and a field that is
// missing or of the wrong type keeps its own default while the others are still read. The null
// that text() writes for an unset level is not a number, so that level keeps its default too.
OverviewThresholds OverviewThresholds::parse(const std::string& text) {
    OverviewThresholds t;
    Json j;
    try {
        j = parse_json(text);
    } catch (const std::exception&) {
        return t;
    }
    if (!j.is_object()) return t;
    if (const auto w = j.find("warn"); w != j.end() && w->is_number()) t.warn = w->get<double>();
    if (const auto a = j.find("alert"); a != j.end() && a->is_number()) t.alert = a->get<double>();
    if (const auto i = j.find("inverted"); i != j.end() && i->is_boolean()) t.inverted = i->get<bool>();
    return t;
}

// Tests whether a level is set, not its value, so a level of 0 is written as 0. With warn 210, no
// alert and not inverted the text is {"warn":210, "alert":null, "inverted":false}.
std::string OverviewThresholds::text() const {
    return "{\"warn\":" + (warn ? threshold_number(*warn) : std::string("null")) +
           ", \"alert\":" + (alert ? threshold_number(*alert) : std::string("null")) +
           ", \"inverted\":" + (inverted ? "true" : "false") + "}";
}

// Only missing keys are filled: a stored value stays even when it is empty or of another type, and
// keys without a row are kept.
Json overview_prefs_with_defaults(const Json& stored_prefs) {
    Json prefs = stored_prefs.is_object() ? stored_prefs : Json::object();
    for (const auto& [key, text] : panel_default_texts(overview_option_rows()))
        if (!prefs.contains(key)) prefs[key] = text;
    return prefs;
}

Json overview_prefs(const Json& gauge_config) {
    return overview_prefs_with_defaults(panel_section(gauge_config, overview_panel()));
}

// Gives an empty string for a missing key and for a value that is not a string, so a JSON true or
// 1 does not turn a flag on.
std::string overview_option(const Json& prefs, const std::string& key) {
    if (!prefs.is_object()) return {};
    const auto it = prefs.find(key);
    return it != prefs.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool overview_flag(const Json& prefs, const std::string& key) { return overview_option(prefs, key) == "1"; }

int overview_zone_count(const std::string& text) {
    // A whole number as the settings parser reads one (blanks and a sign allowed).
    const std::optional<long long> n = EnhancedConfigParser::parse_int(text);
    if (!n) return 0;
    // Clamped as long long before narrowing, so a huge number becomes OVERVIEW_MAX_ZONES instead
    // of wrapping, and -2 becomes 0.
    return int(std::clamp<long long>(*n, 0, OVERVIEW_MAX_ZONES));
}

// Expects preferences with the defaults filled in: here a missing flag counts as off and a missing
// prefix as empty. The order is sensors, pressures, brakes, then tyre zones; repeated names are
// not merged.
std::vector<std::string> overview_channel_list(const Json& prefs) {
    std::vector<std::string> out;
    for (const auto& s : OVERVIEW_SENSORS)
        if (overview_flag(prefs, std::string(s.key) + "_en")) out.push_back(overview_option(prefs, std::string(s.key) + "_channel"));
    const std::string press = overview_option(prefs, "tire_pressure_channel_prefix");
    const std::string brake = overview_option(prefs, "brake_temp_channel_prefix");
    const std::string tire = overview_option(prefs, "tire_temp_channel_prefix");
    for (const auto& c : OVERVIEW_CORNERS)
        if (overview_flag(prefs, std::string("tire_press_") + c.option + "_en")) out.push_back(press + c.suffix);
    for (const auto& c : OVERVIEW_CORNERS)
        if (overview_flag(prefs, std::string("brake_temp_") + c.option + "_en")) out.push_back(brake + c.suffix);
    for (const auto& c : OVERVIEW_CORNERS) {
        const int n = overview_zone_count(overview_option(prefs, std::string("tire_zones_") + c.option));
        // Zones count from 1: prefix TireTmp, suffix LF and 2 zones give TireTmpLF1 and
        // TireTmpLF2, and 0 zones give none.
        for (int z = 1; z <= n; ++z) out.push_back(tire + c.suffix + std::to_string(z));
    }
    return out;
}

// A channel list stored in the config wins over the preferences, which are then not read.
std::vector<std::string> overview_channels(const Json& gauge_config) {
    if (auto stored = stored_channel_list(gauge_config)) return std::move(*stored);
    return overview_channel_list(overview_prefs(gauge_config));
}

double clamp_heat_value(double value, double max) {
    if (std::isnan(value)) return 0.0;
    // std::clamp needs its upper bound not below the lower, so a negative max becomes 0. With 0.0
    // as the first argument, std::max also gives 0 for a NaN max.
    return std::clamp(value, 0.0, std::max(0.0, max));
}

double heat_fraction(double value, double max) {
    // Written as a negation so that a NaN max is caught along with zero and negative ones, before
    // the division. With max 200, a value of 50 gives 0.25 and 250 gives 1.
    if (!(max > 0)) return 0.0;
    return clamp_heat_value(value, max) / max;
}

// Returns 3 past the alert level, 2 past the warning level, else 1, also for NaN. A value equal to
// a level counts as past it, and an unset level is never passed. Alert is tested first because a
// value past it is usually past the warning too. Inverted with warn 30 and alert 20, a value of 25
// gives 2 and 20 gives 3.
int sensor_alert_level(double value, const OverviewThresholds& t) {
    if (std::isnan(value)) return 1;
    const auto past = [&](const std::optional<double>& threshold) {
        if (!threshold) return false;
        return t.inverted ? value <= *threshold : value >= *threshold;
    };
    if (past(t.alert)) return 3;
    if (past(t.warn)) return 2;
    return 1;
}

// One to three laps lie in a single line, with the two numbers swapped by orientation: 3 laps give
// {1, 3} in landscape and {3, 1} otherwise. Other counts, zero and negative ones included, give
// {2, 2}.
OverviewGrid overview_grid(int laps, bool landscape) {
    if (laps >= 1 && laps <= 3) return landscape ? OverviewGrid{1, laps} : OverviewGrid{laps, 1};
    return {2, 2};
}

}  // namespace velmor::gauges
