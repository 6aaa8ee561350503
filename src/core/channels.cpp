/*
 * Reads channel descriptions from JSON, checks them field by field, and keeps them in maps that
 * remember insertion order. The built-in catalogue is loaded from a resource file into one shared,
 * read-only instance, created on first request under a mutex. The runtime side starts from a copy
 * of that catalogue and lays the channels reported at run time over it, so the shared instance is
 * not changed. Malformed metadata raises ValueError, and results are assembled in local objects
 * first, so a failed parse leaves the target's earlier contents in place.
 */
#include "core/channels.h"

#include "core/errors.h"
#include "core/fileio.h"
#include "core/log.h"
#include "core/resources.h"
#include "core/text.h"

#include <QChar>
#include <QList>
#include <charconv>
#include <cmath>
#include <limits>
#include <mutex>

namespace velmor {

namespace {

// Being [[noreturn]] lets the callers below carry on after a failed check as if the value were
// good, with no return of their own.
[[noreturn]] void bad_value(const char* key, const Json& value, const char* expected) {
    throw ValueError(format("Invalid \"{}\" in channel metadata: {} (expected {})", key,
                            log_json_payload(value), expected));
}

std::string text_value(const Json& value, const char* key) {
    if (!value.is_string()) bad_value(key, value, "text");
    return value.get<std::string>();
}

double number_value(const Json& value, const char* key) {
    if (!value.is_number()) bad_value(key, value, "a number");
    return value.get<double>();
}

// A whole number from a JSON integer, a finite JSON float (truncated toward zero) or the text
// of an integer ("10", " +10 ").
int whole_value(const Json& value, const char* key) {
    constexpr long long lo = std::numeric_limits<int>::min();
    constexpr long long hi = std::numeric_limits<int>::max();
    long long number = 0;
    // The unsigned case comes first and is compared while still unsigned: a value beyond the
    // signed range would turn negative in the cast and could slip past the final range check.
    if (value.is_number_unsigned()) {
        const auto u = value.get<unsigned long long>();
        if (u > static_cast<unsigned long long>(hi)) bad_value(key, value, "a whole number");
        number = static_cast<long long>(u);
    } else if (value.is_number_integer()) {
        number = value.get<long long>();
    } else if (value.is_number_float()) {
        const double d = value.get<double>();
        // The range is tested on the truncated value before the cast, since converting an
        // out-of-range double to an integer is undefined. So -3.7 gives -3, and 2147483647.9 still
        // passes as 2147483647.
        if (!std::isfinite(d) || std::trunc(d) < static_cast<double>(lo) || std::trunc(d) > static_cast<double>(hi)) {
            bad_value(key, value, "a whole number");
        }
        number = static_cast<long long>(std::trunc(d));
    } else if (value.is_string()) {
        const std::string& s = value.get_ref<const std::string&>();
        const char* first = s.data();
        const char* last = first + s.size();
        auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
        while (first < last && is_space(*first)) ++first;
        while (last > first && is_space(*(last - 1))) --last;
        // std::from_chars accepts a leading minus but not a plus, so the plus is skipped by hand.
        // The check after it refuses "+-5", which would otherwise be read as -5.
        if (first < last && *first == '+') {
            ++first;
            if (first < last && *first == '-') bad_value(key, value, "a whole number");
        }
        const auto [end, ec] = std::from_chars(first, last, number);
        // Requiring the parse to stop at the last character refuses trailing text such as "10x";
        // empty or blank text fails through the error code.
        if (ec != std::errc() || end != last) bad_value(key, value, "a whole number");
    } else {
        bad_value(key, value, "a whole number");
    }
    // Integers and parsed text are held as long long up to here, so this is where values too large
    // for an int are refused.
    if (number < lo || number > hi) bad_value(key, value, "a whole number");
    return static_cast<int>(number);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// ChannelMeta

void ChannelMeta::from_json(const Json& data) {
    if (!data.is_object()) {
        throw ValueError(format("Channel metadata must be a JSON object, not {}", log_json_payload(data)));
    }
    // Works on a copy so that a bad field throws before anything in this object changes. Keys
    // absent from the JSON keep their present values, which makes a partial object an update
    // rather than a reset.
    ChannelMeta next = *this;
    if (auto it = data.find("nm"); it != data.end()) next.name = text_value(*it, "nm");
    if (auto it = data.find("ut"); it != data.end()) next.units = text_value(*it, "ut");
    if (auto it = data.find("min"); it != data.end()) next.min = number_value(*it, "min");
    if (auto it = data.find("max"); it != data.end()) next.max = number_value(*it, "max");
    if (auto it = data.find("prec"); it != data.end()) next.precision = whole_value(*it, "prec");
    if (auto it = data.find("sr"); it != data.end()) next.sampleRate = whole_value(*it, "sr");
    if (auto it = data.find("type"); it != data.end()) next.type = whole_value(*it, "type");
    *this = std::move(next);
}

Json ChannelMeta::to_dict() const {
    // Writes the same short keys that from_json reads, so a new key has to be added in both
    // places.
    Json out = Json::object();
    out["nm"] = name;
    out["ut"] = units;
    out["min"] = min;
    out["max"] = max;
    out["prec"] = precision;
    out["sr"] = sampleRate;
    out["type"] = type;
    return out;
}

std::string ChannelMeta::text() const {
    return format("ChannelMeta - {}({}) min/max ({}/{}) prec: {} sr: {}", name, units, min, max, precision,
                  sampleRate);
}

std::string ChannelMeta::filter_name(std::string_view name) {
    // Goes through UCS-4 so that a character outside the basic plane is judged as one code point,
    // not as two surrogates that would both be dropped. "Oil-Temp #1" becomes "OilTemp 1".
    const QString in = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    const QList<uint> code_points = in.toUcs4();
    QList<uint> kept;
    kept.reserve(code_points.size());
    for (const uint cp : code_points) {
        if (cp == ' ' || cp == '_' || QChar::isLetterOrNumber(static_cast<char32_t>(cp))) kept.push_back(cp);
    }
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(kept.constData()), kept.size()).toStdString();
}

// ---------------------------------------------------------------------------------------------
// ChannelMetaMap

void ChannelMetaMap::insert_or_assign(const std::string& name, ChannelMeta meta) {
    // index_ holds each name's position in entries_. Replacing an existing name keeps its
    // position, so iteration order is that of first insertion.
    if (auto it = index_.find(name); it != index_.end()) {
        entries_[it->second].second = std::move(meta);
        return;
    }
    index_.emplace(name, entries_.size());
    entries_.emplace_back(name, std::move(meta));
}

// Returns null for an unknown name. The pointer leads into entries_ itself, so don't hold it
// across an insertion.
const ChannelMeta* ChannelMetaMap::find(std::string_view name) const {
    const auto it = index_.find(name);
    return it == index_.end() ? nullptr : &entries_[it->second].second;
}

ChannelMeta* ChannelMetaMap::find(std::string_view name) {
    const auto it = index_.find(name);
    return it == index_.end() ? nullptr : &entries_[it->second].second;
}

// ---------------------------------------------------------------------------------------------
// SystemChannels

namespace {
// Guards g_instance, both its creation and its reset.
std::mutex g_instance_mutex;
std::shared_ptr<const SystemChannels> g_instance;
}  // namespace

SystemChannels::SystemChannels(const QString& base_dir) : base_dir_(base_dir) {
    log_info("SystemChannels: base dir {}", base_dir_);
    try {
        const QString path = resource_find(QString::fromLatin1(RESOURCE));
        if (path.isEmpty()) throw RuntimeError(format("Could not find system channels metadata: {}", RESOURCE));
        log_info("SystemChannels: loading channels from {}", path);
        load(path);
    } catch (const std::exception& e) {
        // Logged and thrown again, so the caller learns of the failure and no half-loaded
        // catalogue comes into being.
        log_error("SystemChannels: Error loading system channels: {}", e.what());
        throw;
    }
}

// The tag selects this constructor, which opens the given path directly instead of looking up the
// built-in resource.
SystemChannels::SystemChannels(FromFile, const QString& path, const QString& base_dir) : base_dir_(base_dir) {
    log_info("SystemChannels: base dir {}", base_dir_);
    try {
        log_info("SystemChannels: loading channels from {}", path);
        load(path);
    } catch (const std::exception& e) {
        log_error("SystemChannels: Error loading system channels: {}", e.what());
        throw;
    }
}

SystemChannels SystemChannels::load_file(const QString& path, const QString& base_dir) {
    return SystemChannels(FromFile{}, path, base_dir);
}

void SystemChannels::load(const QString& path) {
    const QByteArray bytes = read_file(path);
    const Json doc = parse_json(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    const auto list = doc.is_object() ? doc.find("channels") : doc.end();
    // The order of these tests matters: the iterator may be dereferenced only once it is known not
    // to be the end.
    if (!doc.is_object() || list == doc.end() || !list->is_array()) {
        throw ValueError(format("{}: expected an object with a \"channels\" list", path));
    }
    ChannelMetaMap channels;
    std::vector<std::string> names;
    names.reserve(list->size());
    size_t position = 0;
    for (const Json& entry : *list) {
        ChannelMeta meta;
        try {
            meta.from_json(entry);
        } catch (const ValueError& e) {
            // Adds the file and the entry's zero-based position to the message, since the field
            // error alone doesn't tell which channel was wrong.
            throw ValueError(format("{}: channel {}: {}", path, position, e.what()));
        }
        // With a repeated name the map keeps the last description at the first one's position,
        // while the name list receives the name each time.
        channels.insert_or_assign(meta.name, meta);
        names.push_back(meta.name);
        ++position;
    }
    // Both members are replaced only after every entry has parsed.
    channels_ = std::move(channels);
    channel_names_ = std::move(names);
}

std::shared_ptr<const SystemChannels> SystemChannels::get_instance(const QString& base_dir) {
    // Held during the load too, so simultaneous first callers wait for one catalogue instead of
    // each building their own. If the load throws, g_instance stays empty and the next call tries
    // again.
    std::lock_guard lock(g_instance_mutex);
    if (!g_instance) {
        // base_dir counts only for the call that creates the instance; later calls get the
        // existing one whatever they pass. The full qualification is needed because the parameter
        // hides the function of the same name.
        g_instance = std::make_shared<const SystemChannels>(base_dir.isEmpty() ? ::velmor::base_dir() : base_dir);
    }
    return g_instance;
}

void SystemChannels::reset_instance() {
    std::lock_guard lock(g_instance_mutex);
    // Drops only this reference: holders of the shared pointer keep the old catalogue, and the
    // next get_instance loads a new one.
    g_instance.reset();
}

ChannelMeta SystemChannels::find_channel_meta(std::string_view name, const ChannelMeta& def) const {
    if (const ChannelMeta* meta = channels_.find(name)) return *meta;
    // An unknown channel gets the defaults under the requested name, unlike
    // RuntimeChannels::findChannelMeta, which returns its default unchanged.
    ChannelMeta copy = def;
    copy.name = std::string(name);
    return copy;
}

// ---------------------------------------------------------------------------------------------
// RuntimeChannels

RuntimeChannels::RuntimeChannels(std::shared_ptr<const SystemChannels> system_channels)
    : system_channels_(std::move(system_channels)) {
    reload_system_channels();
}

void RuntimeChannels::reload_system_channels() {
    // Without a catalogue the merged view is simply empty. runtime_channels_ is left alone here.
    if (system_channels_) {
        channels_ = system_channels_->channels();
        channel_names_ = system_channels_->channel_names();
    } else {
        channels_ = {};
        channel_names_.clear();
    }
}

ChannelMeta RuntimeChannels::findChannelMeta(std::string_view channel, const ChannelMeta& def) const {
    if (const ChannelMeta* meta = channels_.find(channel)) return *meta;
    return def;
}

void RuntimeChannels::on_runtime_channel_meta(const ChannelMetaMap& runtime) {
    runtime_channels_ = runtime;
    // Starting again from the catalogue removes what an earlier report added or overrode, so
    // reports replace one another instead of piling up.
    reload_system_channels();
    for (const auto& [name, meta] : runtime) {
        if (ChannelMeta* existing = channels_.find(name)) {
            // sampleRate and type are not copied, so a channel known to the catalogue keeps its
            // own values for them.
            existing->name = meta.name;
            existing->units = meta.units;
            existing->min = meta.min;
            existing->max = meta.max;
            existing->precision = meta.precision;
        } else {
            channels_.insert_or_assign(name, meta);
            // New names go to the front one at a time, so they end up in reverse: A then B gives
            // B, A, then the catalogue's names.
            channel_names_.insert(channel_names_.begin(), name);
        }
    }
}

ChannelMetaMap RuntimeChannels::get_active_channels() const {
    // Once a report has arrived this is the reported set alone, even if empty, and not the merged
    // one; before that it is the catalogue's copy.
    return runtime_channels_ ? *runtime_channels_ : channels_;
}

// ---------------------------------------------------------------------------------------------
// ChannelMetaCollection

void ChannelMetaCollection::fromJson(const Json& data) {
    if (!data.is_array()) {
        throw ValueError(format("Channel metadata list must be a JSON list, not {}", log_json_payload(data)));
    }
    // Collected aside, so one bad entry leaves channel_metas as it was.
    std::vector<ChannelMeta> metas;
    metas.reserve(data.size());
    for (const Json& entry : data) {
        ChannelMeta meta;
        meta.from_json(entry);
        metas.push_back(std::move(meta));
    }
    channel_metas = std::move(metas);
}

// ---------------------------------------------------------------------------------------------
// ChannelData

double ChannelData::get_first_value() const { return values.empty() ? 0.0 : values.front(); }

double ChannelData::get_last_value() const { return values.empty() ? 0.0 : values.back(); }

// Only the first value is examined: a series that starts with NaN counts as having none, whatever
// follows.
bool ChannelData::has_values() const { return !values.empty() && !std::isnan(values.front()); }

double ChannelData::get_value_at_percent(double pct) const {
    // pct is a fraction, not 0 to 100: with 200 values, 0.5 reads index 100.
    if (std::isnan(pct) || pct < 0.0) return 0.0;
    const double n = static_cast<double>(values.size());
    const double index = std::floor(pct * n);
    // Written as a negation so that a NaN index (infinity times an empty series) is caught too.
    // The upper end is exclusive: 1.0 gives an index equal to the size, and so 0.0.
    if (!(index < n)) return 0.0;
    return values[static_cast<size_t>(index)];
}

std::string ChannelData::text() const {
    return format("ChannelData ({}): {}({}): min/max:{}/{} prec:{}", source, channel, units, min, max, precision);
}

}  // namespace velmor
