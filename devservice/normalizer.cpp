/*
 * Maps the channel and unit names of an incoming log onto a fixed canonical set by exact lookup,
 * without any fuzzy matching. A request is parsed and checked first; then each signal's channel
 * and unit are brought to one spelling by normalizer_key and searched in two constant tables, and
 * the findings are joined into one mapping per signal. The reply also carries both tables as the
 * canonical schema. No state is kept between calls, so the same body gives the same answer.
 */
#include "devservice/normalizer.h"

#include "core/text.h"

#include <array>
#include <string_view>

namespace velmor::dev {

namespace {

// One canonical channel and the spellings that lead to it. The views point at string literals, so
// a row owns nothing and stays valid for the life of the program.
struct NormalizerChannel {
    std::string_view name;
    std::string_view unit;
    std::string_view description;
    // Unused slots are empty views, which the lookup has to skip. A seventh spelling needs a
    // larger array, else the table does not compile.
    std::array<std::string_view, 6> aliases;  // lower case
};

// Rows are searched from the top and the first hit wins, so a spelling listed twice would lead to
// the upper row. The count must equal the rows: a larger one would leave blank entries that show
// up in canonical_channels. An empty unit, as for Gear, lets the signal's own unit decide.
constexpr std::array<NormalizerChannel, 22> kNormalizerChannels{{
    {"Interval", "ms", "Time since the start of the log", {"interval"}},
    {"Utc", "ms", "Wall-clock time, epoch milliseconds", {"utc"}},
    {"Latitude", "Degrees", "GPS latitude", {"latitude", "gps latitude", "lat", "gps_lat"}},
    {"Longitude", "Degrees", "GPS longitude", {"longitude", "gps longitude", "lon", "long", "gps_lon"}},
    {"Speed", "km/h", "Vehicle speed", {"speed", "gps speed", "velocity kmh", "ground speed", "vehicle speed"}},
    {"RPM", "rpm", "Engine speed", {"rpm", "engine speed", "engine rpm", "enginespeed"}},
    {"TPS", "%", "Throttle position", {"tps", "throttle", "throttle pos", "throttle position", "pedal pos"}},
    {"Brake", "bar", "Brake pressure", {"brake", "brake pres", "brake pressure", "brake press", "brake pos"}},
    {"Gear", "", "Engaged gear", {"gear", "gear pos", "gear position"}},
    {"WaterTemp", "C", "Coolant temperature", {"water temp", "watertemp", "coolant temp", "engine temp", "ect"}},
    {"OilTemp", "C", "Oil temperature", {"oil temp", "oiltemp", "oil temperature"}},
    {"OilPress", "bar", "Oil pressure", {"oil press", "oil pressure", "oilpress"}},
    {"AccelX", "G", "Longitudinal acceleration", {"accelx", "inline acc", "longitudinal acc", "gps lonacc", "long accel", "longacc"}},
    {"AccelY", "G", "Lateral acceleration", {"accely", "lateral acc", "gps latacc", "lat accel", "lateral accel", "latacc"}},
    {"AccelZ", "G", "Vertical acceleration", {"accelz", "vertical acc", "vert accel", "vertical accel", "vertacc"}},
    {"Yaw", "deg/s", "Yaw rate", {"yaw", "yaw rate", "yawrate", "gyro z", "gyroz"}},
    {"Pitch", "deg/s", "Pitch rate", {"pitch", "pitch rate", "pitchrate", "gyro y", "gyroy"}},
    {"Roll", "deg/s", "Roll rate", {"roll", "roll rate", "rollrate", "gyro x", "gyrox"}},
    {"Heading", "deg", "Course over ground", {"heading", "gps heading", "course"}},
    {"Altitude", "m", "Height above sea level", {"altitude", "height", "gps altitude", "gps height"}},
    {"GPSSats", "", "Satellites in use", {"satellites", "gps nsat", "gps sats", "sats"}},
    {"Battery", "V", "Supply voltage", {"battery", "battery volts", "batt volts", "voltage", "ext voltage"}},
}};

struct NormalizerUnit {
    std::string_view name;
    std::string_view description;
    std::array<std::string_view, 5> aliases;
};

// Searched like the channels, but consulted for the answer only where the channel gives no unit of
// its own.
constexpr std::array<NormalizerUnit, 10> kNormalizerUnits{{
    {"ms", "Milliseconds", {"ms", "msec"}},
    {"Degrees", "Degrees of arc", {"deg", "degrees", "°"}},
    {"km/h", "Kilometres per hour", {"km/h", "kmh", "kph"}},
    {"rpm", "Revolutions per minute", {"rpm", "1/min"}},
    {"%", "Percent", {"%", "pct", "percent"}},
    {"bar", "Bar", {"bar"}},
    {"C", "Degrees Celsius", {"c", "°c", "degc"}},
    {"G", "Standard gravity", {"g"}},
    {"deg/s", "Degrees of arc per second", {"deg/s", "°/s", "dps", "degrees/s"}},
    {"V", "Volts", {"v", "volt", "volts"}},
}};

// Brings a name to the spelling the aliases are compared in: lower case, with underscores as
// blanks and runs of blanks as one. "Throttle_Pos" becomes "throttle pos" and so finds TPS.
std::string normalizer_key(std::string_view text) {
    std::string key = lower_ascii(trimmed(text));
    std::string out;
    for (char ch : key) {
        if (ch == '_' ) ch = ' ';
        // Drops a blank at the start or after another blank. In "water__temp" the first underscore
        // is kept as a blank and the second is skipped, which gives "water temp".
        if (ch == ' ' && (out.empty() || out.back() == ' ')) continue;
        out += ch;
    }
    return out;
}

// Returns a pointer into the constant table, or null when no spelling matches. The test for empty
// aliases matters: without it an empty channel name would equal the first unused slot and be taken
// for Interval.
const NormalizerChannel* normalizer_channel_for(std::string_view channel) {
    const std::string key = normalizer_key(channel);
    for (const auto& c : kNormalizerChannels)
        for (std::string_view alias : c.aliases)
            if (!alias.empty() && alias == key) return &c;
    return nullptr;
}

// The same search for units, so "KPH" finds km/h. An empty unit finds nothing and gives null.
const NormalizerUnit* normalizer_unit_for(std::string_view unit) {
    const std::string key = normalizer_key(unit);
    for (const auto& u : kNormalizerUnits)
        for (std::string_view alias : u.aliases)
            if (!alias.empty() && alias == key) return &u;
    return nullptr;
}

}  // namespace

HttpReply normalizer_answer(const HttpRequest& request) {
    Json body;
    try {
        body = parse_json(request.body.toStdString());
    } catch (const std::exception&) {
        return HttpReply::error(422, "The body is no JSON");
    }
    if (!body.is_object() || !body.contains("incoming_signals") || !body["incoming_signals"].is_array())
        return HttpReply::error(422, "incoming_signals must be an array");
    Json mappings = Json::array();
    for (const Json& signal : body["incoming_signals"]) {
        // One malformed signal refuses the whole request; the mappings gathered so far are dropped
        // with it, so a 200 reply has exactly one mapping per signal.
        if (!signal.is_object() || !signal.contains("channel") || !signal["channel"].is_string())
            return HttpReply::error(422, "every signal needs a channel");
        const std::string channel = signal["channel"].get<std::string>();
        // A signal without a unit is treated as one with an empty unit, which matches no row.
        const std::string unit = signal.value("unit", std::string());
        const NormalizerChannel* c = normalizer_channel_for(channel);
        const NormalizerUnit* u = normalizer_unit_for(unit);
        Json m = Json::object();
        m["source"] = channel;
        m["canonical"] = c ? Json(std::string(c->name)) : Json(nullptr);
        m["confidence"] = c ? 0.9 : 0.0;
        m["source_unit"] = unit;
        // The canonical unit: the channel's own, else the unit's canonical spelling.
        if (c && !c->unit.empty())
            m["canonical_unit"] = std::string(c->unit);
        else if (u)
            m["canonical_unit"] = std::string(u->name);
        else
            m["canonical_unit"] = nullptr;
        // Follows from the canonical unit just chosen, not from whether the source unit was
        // recognised: 0.8 for "Speed" in "mph", 0 where the unit is null.
        m["unit_confidence"] = m["canonical_unit"].is_null() ? 0.0 : 0.8;
        mappings.push_back(std::move(m));
    }
    Json channels = Json::array();
    for (const auto& c : kNormalizerChannels)
        channels.push_back(Json{{"name", std::string(c.name)}, {"description", std::string(c.description)}});
    Json units = Json::array();
    for (const auto& u : kNormalizerUnits)
        units.push_back(Json{{"name", std::string(u.name)}, {"description", std::string(u.description)}});
    return HttpReply::json(200, Json{{"mappings", mappings},
                                     {"model", NORMALIZER_MODEL},
                                     {"canonical_channels", channels},
                                     {"canonical_units", units}});
}

}  // namespace velmor::dev
