#include "dashboard/lapdata/lap_data.h"

#include "core/errors.h"
#include "core/log.h"
#include "core/text.h"
#include "dashboard/lapdata/lap_line_reader.h"
#include "service/api/registration.h"
#include "service/lapdata/mcap_reader.h"
#include "service/util/url_request.h"

#include <QUrl>
#include <chrono>
#include <cmath>
#include <limits>

namespace velmor::dashboard {

namespace {

constexpr double LAPDATA_NAN = std::numeric_limits<double>::quiet_NaN();
constexpr const char* LAPDATA_TIME_CHANNEL = "ElapsedTime";
constexpr const char* LAPDATA_DISTANCE_CHANNEL = "Distance";
constexpr std::string_view LAPDATA_POSITION_CHANNEL = "Position";
// Channels named in the one warning of a lap whose device lists none of them.
constexpr size_t LAPDATA_LOGGED_UNKNOWN_CHANNELS = 8;

void lapdata_append(ChannelData& d, double value, double longitude, bool position) {
    d.values.push_back(value);
    if (position) d.longitudes.push_back(longitude);
}

}  // namespace

LapData::LapData(const ChannelMetaMap& channel_meta, SourceRef source_ref, std::string name,
                 std::shared_ptr<const SystemChannels> catalogue, Json env_)
    : env(env_.is_object() ? std::move(env_) : Json::object()),
      source_ref_(std::move(source_ref)),
      name_(std::move(name)),
      catalogue_(std::move(catalogue)) {
    for (const auto& [channel, meta] : channel_meta) add_channel(channel, meta);
    compute_extremes();
}

std::unique_ptr<LapData> LapData::from_lines(const ChannelMetaMap& channel_meta, SourceRef source_ref,
                                             const JsonLines& lines, std::string name,
                                             std::shared_ptr<const SystemChannels> catalogue, Json env) {
    auto lap = std::make_unique<LapData>(channel_meta, std::move(source_ref), std::move(name), std::move(catalogue),
                                         std::move(env));
    lap->extract(lines);
    lap->compute_extremes();
    return lap;
}

std::unique_ptr<LapData> LapData::fetch(const ChannelMetaMap& channel_meta, SourceRef source_ref,
                                        const std::string& lap_data_uri, std::string name, const std::string& token,
                                        std::shared_ptr<const SystemChannels> catalogue, Json env,
                                        const AbortToken& abort) {
    Json headers = {{"User-Agent", "Velmor App"}, {"Accept", "application/json"}};
    // The token is for the service alone: a lap record naming another host gets the request
    // without it (and so, most likely, a refusal) rather than the user's login.
    const QUrl url(QString::fromStdString(lap_data_uri));
    if (url.scheme() == QLatin1String("velmor") || !refuse_credentials_to(url))
        headers["Authorization"] = "Bearer " + token;
    else
        log_warning("LapData: lap data address {} is not the service's; fetched without the token", log_payload(lap_data_uri));
    LapUrlContent content = synchronous_lap_request(lap_data_uri, headers, scaled_limit_s(DEFAULT_TIMEOUT), std::nullopt, abort);
    std::unique_ptr<LapData> lap;
    if (const JsonLines* lines = std::get_if<JsonLines>(&content)) {
        lap = from_lines(channel_meta, std::move(source_ref), *lines, std::move(name), std::move(catalogue), std::move(env));
    } else if (const McapLap* mcap = std::get_if<McapLap>(&content)) {
        // The GraphQL form's container, straight into the channels.
        if (mcap->has_data)
            lap = from_mcap(channel_meta, std::move(source_ref), mcap->view(), std::move(name), std::move(catalogue), std::move(env));
        else
            lap = from_lines(channel_meta, std::move(source_ref), JsonLines(), std::move(name), std::move(catalogue), std::move(env));
    } else {
        throw ValueError(format("LapData: the answer of {} holds no lap-data lines", log_payload(lap_data_uri)));
    }
    lap->token = token;
    return lap;
}

namespace {

// Reads one entry in a single pass over its keys; name views the entry's own text. The error,
// or null.
const char* lapdata_read_entry(const Json& entry, std::string_view& name, LapValue& v) {
    if (!entry.is_object()) return "LapData: an entry is not an object";
    const Json *name_at = nullptr, *value_at = nullptr, *lat_at = nullptr, *lon_at = nullptr;
    for (const auto& [key, item] : entry.get_ref<const Json::object_t&>()) {
        const std::string_view k = key;
        if (k == "name") {
            if (!name_at) name_at = &item;
        } else if (k == "value") {
            if (!value_at) value_at = &item;
        } else if (k == "latitude") {
            if (!lat_at) lat_at = &item;
        } else if (k == "longitude") {
            if (!lon_at) lon_at = &item;
        }
    }
    if (!name_at || !name_at->is_string()) return "LapData: an entry has no text \"name\"";
    name = name_at->get_ref<const std::string&>();
    v.position.reset();
    if (name == LAPDATA_POSITION_CHANNEL) {
        if (!lat_at || !lon_at || !lat_at->is_number() || !lon_at->is_number())
            return "LapData: Position without latitude and longitude";
        v.position = std::pair{lat_at->get<double>(), lon_at->get<double>()};
        v.value = LAPDATA_NAN;
    } else {
        v.value = (value_at && value_at->is_number()) ? value_at->get<double>() : LAPDATA_NAN;
    }
    return nullptr;
}

}  // namespace

std::pair<std::string, LapValue> LapData::parse_lapdata(const Json& entry) {
    std::string_view name;
    LapValue v;
    if (const char* error = lapdata_read_entry(entry, name, v)) throw ValueError(error);
    return {std::string(name), v};
}

ChannelDataPtr LapData::add_channel(const std::string& name, const ChannelMeta& meta) {
    auto d = std::make_shared<ChannelData>();
    d->channel = name;
    d->units = meta.units;
    d->min = meta.min;
    d->max = meta.max;
    d->precision = meta.precision;
    d->source = source_ref_;
    d->name = name_;
    if (source_ref_.is_live()) {
        d->values.reserve(MAX_DATA_SAMPLES);
        if (name == "Position") d->longitudes.reserve(MAX_DATA_SAMPLES);
    }
    index_.emplace(name, channels_.size());
    channels_.emplace_back(name, d);
    return d;
}

ChannelDataPtr LapData::add_catalogue_channel(const std::string& name) {
    ChannelMeta meta{.name = name};
    if (catalogue_) meta = catalogue_->find_channel_meta(name);
    return add_channel(name, meta);
}

ChannelDataPtr LapData::channel(std::string_view name) const {
    const auto it = index_.find(name);
    return it == index_.end() ? nullptr : channels_[it->second].second;
}

std::vector<std::string> LapData::get_channels() const {
    std::vector<std::string> out;
    out.reserve(channels_.size());
    for (const auto& c : channels_) out.push_back(c.first);
    return out;
}

std::optional<size_t> LapData::get_len(std::string_view name) const {
    const ChannelDataPtr d = channel(name);
    if (!d) return std::nullopt;
    return d->values.size();
}

std::optional<double> LapData::get_value_at_pct(std::string_view name, double fraction) const {
    const ChannelDataPtr d = channel(name);
    if (!d) return std::nullopt;
    const double at = std::trunc(fraction * double(d->values.size()));
    if (!(at >= 0 && at < double(d->values.size()))) return 0.0;
    return d->values[size_t(at)];
}

std::optional<double> LapData::point_at(long long index, std::string_view name) const {
    const ChannelDataPtr d = channel(name);
    if (!d) return std::nullopt;
    const auto n = (long long)d->values.size();
    const long long at = index < 0 ? n + index : index;
    if (at < 0 || at >= n)
        throw IndexError("LapData: index " + std::to_string(index) + " outside the " + std::to_string(n) +
                                " values of " + std::string(name));
    return d->values[size_t(at)];
}

std::optional<double> LapData::get_first_value(std::string_view name) const {
    const ChannelDataPtr d = channel(name);
    if (!d) return std::nullopt;
    return d->values.empty() ? 0.0 : d->values.front();
}

std::optional<double> LapData::get_last_value(std::string_view name) const {
    const ChannelDataPtr d = channel(name);
    if (!d) return std::nullopt;
    return d->values.empty() ? 0.0 : d->values.back();
}

// The channels of a recorded lap as its samples come in, one column per channel from the sample
// that first names it: a sample names some channels, and every other column repeats its last
// value.
class LapColumns {
public:
    struct Column {
        std::string name;
        std::vector<double> values, longitudes;
        double current = LAPDATA_NAN;
        double current_lon = LAPDATA_NAN;
        bool position = false;
        size_t sample = 0;  // the last sample that named it
    };

    // remaining: how many samples are still to come, this one included (a reserve hint). False,
    // taking nothing of it, for a sample that names a channel twice (its line, on the other
    // road, names it twice too): which of the two would count is nobody's word.
    bool add(const std::vector<LapLineEntry>& entries, size_t remaining) {
        ++sample_;
        at_.clear();
        fresh_.clear();
        for (size_t k = 0; k < entries.size(); ++k) {
            const LapLineEntry& e = entries[k];
            size_t c = NONE;
            if (k < guess_.size() && guess_[k] < columns_.size() && columns_[guess_[k]].name == e.name) {
                c = guess_[k];
            } else if (const auto it = index_.find(e.name); it != index_.end()) {
                c = it->second;
                if (k < guess_.size()) guess_[k] = c;
                else guess_.push_back(c);
            }
            if (c != NONE) {
                if (columns_[c].sample == sample_) return false;
                columns_[c].sample = sample_;
            } else {
                // A name not seen before: the few of a sample are compared with each other.
                for (std::string_view f : fresh_)
                    if (f == e.name) return false;
                fresh_.push_back(e.name);
            }
            at_.push_back(c);
        }
        for (size_t k = 0; k < entries.size(); ++k) {
            const LapLineEntry& e = entries[k];
            if (e.absent) continue;
            size_t c = at_[k];
            if (c == NONE) {
                c = columns_.size();
                Column& col = columns_.emplace_back();
                col.name = std::string(e.name);
                col.values.reserve(remaining);
                col.sample = sample_;
                index_.emplace(col.name, c);
                if (k < guess_.size()) guess_[k] = c;
                else guess_.push_back(c);
            }
            Column& col = columns_[c];
            if (e.is_position) {
                if (!col.position) {
                    col.position = true;
                    col.longitudes.reserve(col.values.size() + remaining);
                    col.longitudes.assign(col.values.size(), LAPDATA_NAN);
                }
                col.current = e.latitude;
                col.current_lon = e.longitude;
            } else {
                col.current = e.value;
            }
        }
        for (Column& col : columns_) {
            col.values.push_back(col.current);
            if (col.position) col.longitudes.push_back(col.current_lon);
        }
        return true;
    }

    std::vector<Column>& columns() { return columns_; }

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    std::vector<Column> columns_;
    std::unordered_map<std::string, size_t, Hash, std::equal_to<>> index_;
    // The column of each entry position of the sample before: the samples of a lap name their
    // channels in the same order, so one comparison finds most columns.
    std::vector<size_t> guess_;
    static constexpr size_t NONE = std::numeric_limits<size_t>::max();
    size_t sample_ = 0;                   // samples offered so far
    std::vector<size_t> at_;              // the column of each entry of this sample, NONE: new
    std::vector<std::string_view> fresh_;  // this sample's names without a column yet
};

void LapData::store(LapColumns& columns) {
    std::vector<std::string_view> unknown;
    for (LapColumns::Column& col : columns.columns()) {
        ChannelDataPtr d = channel(col.name);
        if (!d) {
            // The position is made of the latitude and longitude: no device lists it.
            if (col.name != LAPDATA_POSITION_CHANNEL) unknown.push_back(col.name);
            d = add_catalogue_channel(col.name);
        }
        d->values.assign(std::move(col.values));
        if (col.position) d->longitudes.assign(std::move(col.longitudes));
    }
    // One line for the lap, however many channels it names that its device does not list.
    if (unknown.size() == 1) {
        log_warning("LapData: creating channel data for key {} without metadata", unknown.front());
    } else if (!unknown.empty()) {
        std::string named;
        for (size_t i = 0; i < std::min(unknown.size(), LAPDATA_LOGGED_UNKNOWN_CHANNELS); ++i)
            named += (i ? ", " : "") + std::string(unknown[i]);
        if (unknown.size() > LAPDATA_LOGGED_UNKNOWN_CHANNELS)
            named += format(" and {} more", unknown.size() - LAPDATA_LOGGED_UNKNOWN_CHANNELS);
        log_warning("LapData: creating channel data for {} keys of lap {} without metadata: {}", unknown.size(),
                    source_ref_.text(), named);
    }
}

void LapData::extract(const JsonLines& lines) {
    const auto started = std::chrono::steady_clock::now();
    LapColumns columns;
    LapLineReader reader;
    std::vector<LapLineEntry> entries;
    std::string error;
    size_t bad = 0;
    const size_t n = lines.size();
    for (size_t i = 0; i < n; ++i) {
        if (!reader.read(lines[i], entries, error)) {
            if (++bad <= LAPDATA_LOGGED_BAD_LINES)
                log_warning("LapData: line {} of {} dropped ({}): {}", i + 1, n, error, log_payload(lines[i]));
            continue;
        }
        if (!columns.add(entries, n - i) && ++bad <= LAPDATA_LOGGED_BAD_LINES)
            log_warning("LapData: line {} of {} dropped (it names a channel twice): {}", i + 1, n, log_payload(lines[i]));
    }
    store(columns);
    if (bad > 0) log_warning("LapData: {} of {} lines of lap {} could not be read and were dropped", bad, n, source_ref_.text());
    const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    log_info("LapData: {} function took {} ms", "_extract", number_text(std::round(ms * 1000) / 1000));
}

std::unique_ptr<LapData> LapData::from_mcap(const ChannelMetaMap& channel_meta, SourceRef source_ref,
                                            std::string_view mcap, std::string name,
                                            std::shared_ptr<const SystemChannels> catalogue, Json env) {
    auto lap = std::make_unique<LapData>(channel_meta, std::move(source_ref), std::move(name), std::move(catalogue),
                                         std::move(env));
    const mcap::McapReader file(mcap, mcap::LAP_READER_LIMITS);
    // Columns are reserved once for the messages the file says it holds (a bound), so that a
    // long lap is written once into its columns, never copied as they grow.
    const size_t expected = std::max<size_t>(file.message_count_estimate(), 1);
    LapColumns columns;
    LapLineReader reader;
    std::vector<LapLineEntry> entries;
    std::string error;
    size_t bad = 0;
    size_t seen = 0;
    const auto sample = [&](const mcap::Message& message) {
        ++seen;
        if (!reader.read_sample(message.data, entries, error)) {
            // A sample that is no JSON object fails the lap, as its conversion to a line would;
            // one whose position cannot be read is dropped, as its line would be.
            if (error.rfind("Position", 0) != 0) throw ValueError(format("lap data message: {}", error));
            if (++bad <= LAPDATA_LOGGED_BAD_LINES)
                log_warning("LapData: sample {} dropped ({})", seen, error);
            return;
        }
        if (!columns.add(entries, seen <= expected ? expected - seen + 1 : 1) && ++bad <= LAPDATA_LOGGED_BAD_LINES)
            log_warning("LapData: sample {} dropped (it names a channel twice)", seen);
    };
    // A logger writes its samples in time order, so they are read as stored, one chunk at a
    // time; a file with a late sample is read again in time order.
    if (!file.for_each_message_in_stored_order(sample)) {
        columns = LapColumns();
        bad = 0;
        seen = 0;
        file.for_each_message(sample);
    }
    lap->store(columns);
    if (bad > 0) log_warning("LapData: {} of {} samples of lap {} could not be read and were dropped", bad, seen, lap->source_ref_.text());
    lap->compute_extremes();
    return lap;
}

LapData::Appended LapData::append_lapdata(const Json& values) {
    Appended out;
    if (!values.is_array()) {
        log_warning("LapData: a live message's values are not a list: {}", log_json_payload(values));
        return out;
    }
    // A live sample passes here once per message: its entries are read in place and each
    // channel found without a copy of its name or a count of its holders, most of them at the
    // place the same entry of the last message named.
    std::string_view entry_name;
    LapValue v;
    size_t k = 0;
    for (const Json& entry : values) {
        const size_t at = k++;
        if (const char* error = lapdata_read_entry(entry, entry_name, v)) {
            log_warning("{}: {}", error, log_json_payload(entry));
            continue;
        }
        ChannelData* d;
        if (at < live_guess_.size() && live_guess_[at] < channels_.size() && channels_[live_guess_[at]].first == entry_name) {
            d = channels_[live_guess_[at]].second.get();
        } else {
            const auto found = index_.find(entry_name);
            size_t c;
            if (found == index_.end()) {
                add_catalogue_channel(std::string(entry_name));
                c = channels_.size() - 1;
            } else {
                c = found->second;
            }
            if (at >= live_guess_.size()) live_guess_.resize(at + 1, std::numeric_limits<size_t>::max());
            live_guess_[at] = c;
            d = channels_[c].second.get();
        }
        const bool position = v.position.has_value();
        if (d->values.size() >= MAX_DATA_SAMPLES) {
            d->values.pop_front();
            d->longitudes.pop_front();
            out.dropped = 1;
        }
        if (position) {
            // A channel that held plain values before its first pair gets missing longitudes.
            while (d->longitudes.size() < d->values.size()) d->longitudes.push_back(LAPDATA_NAN);
            lapdata_append(*d, v.position->first, v.position->second, true);
        } else {
            lapdata_append(*d, v.value, LAPDATA_NAN, !d->longitudes.empty());
        }
        out.longest = std::max(out.longest, d->values.size());
    }
    for (auto& [name, d] : channels_) {
        if (d->values.empty()) continue;
        const bool position = !d->longitudes.empty();
        const double last = d->values.back();
        const double last_lon = position ? d->longitudes.back() : LAPDATA_NAN;
        while (d->values.size() < out.longest) lapdata_append(*d, last, last_lon, position);
    }
    return out;
}

void LapData::clear_lapdata() {
    for (auto& [name, d] : channels_) {
        d->values.clear();
        d->longitudes.clear();
    }
    compute_extremes();
}

void LapData::compute_extremes() {
    const auto first_last = [this](const char* name, std::optional<double>& lo, std::optional<double>& hi) {
        const ChannelDataPtr d = channel(name);
        if (!d) {
            lo.reset();
            hi.reset();
            return;
        }
        lo = d->get_first_value();
        hi = d->get_last_value();
    };
    first_last(LAPDATA_TIME_CHANNEL, min_time, max_time);
    first_last(LAPDATA_DISTANCE_CHANNEL, min_distance, max_distance);
}

}  // namespace velmor::dashboard
