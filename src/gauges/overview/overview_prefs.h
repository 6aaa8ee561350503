#pragma once
// What the overview gauge reads from its configuration ("Settings" -> "overview" ->
// "overview_prefs", texts as the Settings tab stores them), with the tab's defaults for every
// option a stored section lacks, and the rules every element follows: which channel it shows,
// the heat fraction of a tyre zone or a brake, a sensor's alert level against its thresholds,
// the channel list the gauge asks for and the grid of lap panels.
//
// The options and their defaults are described once, as descriptor rows (overview_option_rows,
// stored as texts through the panel codec, panel_settings.h): the gauge fills what a stored
// section lacks from them, and the Settings tab writes them into its parser when it opens.

#include "core/json.h"
#include "gauges/framework/panel_settings.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace velmor::gauges {

// The corners in the order the options and the channel list take them.
struct OverviewCorner {
    const char* suffix;  // "LF", channel names
    const char* option;  // "lf", option names
    const char* name;    // "left front", the Settings tab's words
};
inline constexpr std::array<OverviewCorner, 4> OVERVIEW_CORNERS{
    {{"LF", "lf", "left front"}, {"RF", "rf", "right front"}, {"LR", "lr", "left rear"}, {"RR", "rr", "right rear"}}};

struct OverviewSensorDefault {
    const char* key;
    const char* name;  // "Engine temperature", the Settings tab's words
    bool enabled;
    const char* channel;
    double warn;
    double alert;
    bool inverted;
};
// The eight sensors with their defaults, in the order the channel list takes them.
inline constexpr std::array<OverviewSensorDefault, 8> OVERVIEW_SENSORS{{
    {"engine_temp", "Engine temperature", true, "EngineTemp", 210, 230, false},
    {"coolant_press", "Coolant pressure", false, "CoolantPres", 10, 5, true},
    {"oil_temp", "Oil temperature", true, "OilTemp", 230, 250, false},
    {"oil_press", "Oil pressure", true, "OilPress", 10, 5, true},
    {"trans_temp", "Transmission temperature", false, "TransTemp", 220, 250, false},
    {"fuel_level", "Fuel level", true, "FuelLevel", 30, 10, true},
    {"heart_rate", "Heart rate", false, "HeartRate", 100, 120, false},
    {"diff_temp", "Differential temperature", false, "DiffTemp", 220, 250, false},
}};

// The "_thresholds" option: {"warn": number, "alert": number, "inverted": boolean}.
struct OverviewThresholds {
    std::optional<double> warn;
    std::optional<double> alert;
    bool inverted = false;

    // A text that is no JSON object gives no thresholds and no inversion; a missing or
    // non-numeric key leaves that threshold out.
    static OverviewThresholds parse(const std::string& text);
    // The stored default form: keys in this order, no blank after a colon, one after a comma.
    std::string text() const;
};

// Tyre temperature zones a corner may have (the zone option's choices: "None", 1 to this).
inline constexpr int OVERVIEW_MAX_ZONES = 8;

// The options of "overview_prefs", one row each: key, kind (flags, a choice of zone counts, the
// rest text), default, and the Settings tab's title and description, all stored as texts.
// Sensors first (enabled, channel, thresholds each), then the channel prefixes, then per corner
// its zones, brake and pressure flags.
const StyleRows& overview_option_rows();
// The Settings tab's panel: "overview" -> "overview_prefs" over the rows above.
const PanelSettings& overview_panel();

// The section with every missing option set to its default (a stored option is kept as it is).
Json overview_prefs_with_defaults(const Json& stored_prefs);
// The configuration's section, defaults filled in (a configuration without one gets them all).
Json overview_prefs(const Json& gauge_config);
// An option as text ("" when absent or not text).
std::string overview_option(const Json& prefs, const std::string& key);
// A flag option: "1" is true.
bool overview_flag(const Json& prefs, const std::string& key);
// A zone count option, the one reading of it for the gauge and its Settings tab: a whole number
// as the settings parser reads one (blanks around it and a sign allowed), kept within 0 and
// OVERVIEW_MAX_ZONES; "None" or anything else gives 0.
int overview_zone_count(const std::string& text);

// The channels the gauge shows for the options: the enabled sensors, the enabled tyre pressures,
// the enabled brakes, then every tyre zone, corner by corner.
std::vector<std::string> overview_channel_list(const Json& prefs);
// The configuration's "Settings" -> "channel" when it is a list, else the list of its options.
std::vector<std::string> overview_channels(const Json& gauge_config);

// Tyre zones are shown from 0 to 145 (degrees), brakes from 0 to 1000.
inline constexpr double TIRE_MAX_VALUE = 145.0;
inline constexpr double BRAKE_MAX_VALUE = 1000.0;
// The value clamped to [0, max] and its share of max (0 for a NaN value or a max not above 0).
double clamp_heat_value(double value, double max);
double heat_fraction(double value, double max);

// A sensor's alert level for a value: 1 (fine), 2 (past the warn threshold), 3 (past the alert
// threshold); with inversion low values are the bad ones. A missing threshold is never passed;
// a NaN value is level 1.
int sensor_alert_level(double value, const OverviewThresholds& thresholds);

// The grid of lap panels: rows and columns for n laps in a landscape or portrait window.
struct OverviewGrid {
    int rows = 1;
    int columns = 1;
};
OverviewGrid overview_grid(int laps, bool landscape);

}  // namespace velmor::gauges
