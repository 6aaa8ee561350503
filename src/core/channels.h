#pragma once
// Channel metadata (how a channel is shown), the catalogue of built-in channels read from
// channel_meta/system_channels.json, and the sample series of one channel of one shown lap.

#include "core/json.h"
#include "core/sample_buffer.h"
#include "core/sourceref.h"

#include <QString>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velmor {

// How one channel is shown. JSON keys: "nm", "ut", "min", "max", "prec", "sr", "type".
struct ChannelMeta {
    static constexpr std::string_view DEFAULT_NAME{};
    static constexpr std::string_view DEFAULT_UNITS{};
    static constexpr double DEFAULT_MIN = 0.0;
    static constexpr double DEFAULT_MAX = 100.0;
    static constexpr int DEFAULT_PRECISION = 0;
    static constexpr int DEFAULT_SAMPLE_RATE = 1;
    static constexpr int DEFAULT_TYPE = 0;

    std::string name{DEFAULT_NAME};
    std::string units{DEFAULT_UNITS};
    double min = DEFAULT_MIN;
    double max = DEFAULT_MAX;
    int precision = DEFAULT_PRECISION;
    int sampleRate = DEFAULT_SAMPLE_RATE;
    int type = DEFAULT_TYPE;

    // Takes the JSON keys present in a parsed channel object; a missing key keeps the current
    // value. "prec", "sr" and "type" become whole numbers (from numeric text too: "10").
    // A value of the wrong kind raises ValueError and leaves the record unchanged.
    void from_json(const Json& data);
    // The seven JSON keys and values.
    Json to_dict() const;

    // "ChannelMeta - Speed(km/h) min/max (0.0/300.0) prec: 1 sr: 10"
    std::string text() const;

    // Keeps only the letters, digits, spaces and underscores of a name.
    static std::string filter_name(std::string_view name);

    bool operator==(const ChannelMeta& other) const = default;
};

// The metadata of a channel nobody knows: "Unknown", range 0 to 100, everything else default.
inline const ChannelMeta UNKNOWN_CHANNEL{.name = "Unknown"};

// Channel metadata by name, in insertion order. Storing an existing name replaces its entry
// in place (the entry keeps its position).
class ChannelMetaMap {
public:
    using Entry = std::pair<std::string, ChannelMeta>;
    using const_iterator = std::vector<Entry>::const_iterator;

    void insert_or_assign(const std::string& name, ChannelMeta meta);
    const ChannelMeta* find(std::string_view name) const;
    ChannelMeta* find(std::string_view name);
    bool contains(std::string_view name) const { return find(name) != nullptr; }
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }

    bool operator==(const ChannelMetaMap& other) const { return entries_ == other.entries_; }

private:
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    std::vector<Entry> entries_;
    std::unordered_map<std::string, size_t, NameHash, std::equal_to<>> index_;
};

// The one catalogue of built-in channels. Immutable once built, so any thread may read it.
class SystemChannels {
public:
    static constexpr int CHANNEL_TYPE_UNKNOWN = 0;
    static constexpr int CHANNEL_TYPE_SENSOR = 1;
    static constexpr int CHANNEL_TYPE_IMU = 2;
    static constexpr int CHANNEL_TYPE_TIME = 4;   // minutes; shown as lap times
    static constexpr int CHANNEL_TYPE_STATS = 5;
    static constexpr int CHANNEL_TYPE_UTC = 6;    // epoch milliseconds; shown as clock times
    static constexpr int CHANNEL_TYPE_GPS = 7;

    // The resource the catalogue is read from.
    static constexpr const char* RESOURCE = "channel_meta/system_channels.json";

    // Reads the resource found by resource_find(RESOURCE); base_dir is only logged.
    // RuntimeError when the resource is missing; IOError or ValueError when it cannot be read
    // or is not a valid catalogue. Every failure is logged before it is passed on.
    explicit SystemChannels(const QString& base_dir);

    // Reads an explicit catalogue file (same checks and log lines, no resource lookup).
    static SystemChannels load_file(const QString& path, const QString& base_dir = {});

    // The one catalogue of the run: created on the first call (with base_dir, or the
    // application's base folder when it is empty); later calls return it and ignore their
    // argument. A failed creation leaves no catalogue behind. Thread-safe.
    static std::shared_ptr<const SystemChannels> get_instance(const QString& base_dir = {});
    // Drops the catalogue of the run so that the next get_instance() reads it again (tests).
    static void reset_instance();

    // The catalogue's entry for a listed name; for any other name a copy of def renamed to name.
    ChannelMeta find_channel_meta(std::string_view name, const ChannelMeta& def = UNKNOWN_CHANNEL) const;
    bool contains(std::string_view name) const { return channels_.contains(name); }

    // Name to metadata, in the order of the file (a repeated name holds its last entry).
    const ChannelMetaMap& channels() const { return channels_; }
    // The names in the order of the file, repeats included.
    const std::vector<std::string>& channel_names() const { return channel_names_; }
    const QString& base_dir() const { return base_dir_; }

private:
    struct FromFile {};
    SystemChannels(FromFile, const QString& path, const QString& base_dir);
    void load(const QString& path);

    QString base_dir_;
    ChannelMetaMap channels_;
    std::vector<std::string> channel_names_;
};

// A copy of the catalogue that can merge metadata reported at run time.
class RuntimeChannels {
public:
    explicit RuntimeChannels(std::shared_ptr<const SystemChannels> system_channels);

    // Copies the catalogue's names and entries again, dropping any runtime merge.
    void reload_system_channels();
    // Its entry for name, or def unchanged.
    ChannelMeta findChannelMeta(std::string_view channel, const ChannelMeta& def = UNKNOWN_CHANNEL) const;
    // Remembers runtime as the active channels, reloads from the catalogue, then gives each
    // listed name the runtime name, units, range and precision, and adds each new name (its
    // name going to the front of the name list).
    void on_runtime_channel_meta(const ChannelMetaMap& runtime);
    // The runtime channels when some were received, else its own entries.
    ChannelMetaMap get_active_channels() const;

    const ChannelMetaMap& channels() const { return channels_; }
    const std::vector<std::string>& channel_names() const { return channel_names_; }

private:
    std::shared_ptr<const SystemChannels> system_channels_;
    ChannelMetaMap channels_;
    std::vector<std::string> channel_names_;
    std::optional<ChannelMetaMap> runtime_channels_;
};

// A list of channel metadata read from a JSON list of channel objects.
class ChannelMetaCollection {
public:
    std::vector<ChannelMeta> channel_metas;

    // Replaces channel_metas with the entries of a JSON list; ValueError (contents unchanged)
    // when data is not a list or an entry is not a valid channel object.
    void fromJson(const Json& data);
};

// The samples of one channel of one shown lap, shared by the dashboard and every gauge. Every
// cursor move of every gauge reads a sample through `values`, so the object starts a memory line
// and the buffer's place and size are read from that one line.
struct alignas(64) ChannelData {
    // Oldest first; the live lap appends at the back and drops at the front. NaN stands for a
    // missing sample. For "Position" the latitudes; the longitudes are in longitudes.
    SampleBuffer<double> values;
    std::string channel;
    std::string units;
    double min = 0.0;
    double max = 0.0;
    int precision = 0;
    SourceRef source;
    // "Position" only: the longitude of each sample, beside its latitude in values.
    SampleBuffer<double> longitudes;
    // Display name of the lap.
    std::string name;
    // Hints about the lap set by the dashboard ("track_id", "track_length", "track_time", ...).
    Json env = Json::object();

    // The first or last sample; 0 when there are none.
    double get_first_value() const;
    double get_last_value() const;
    // At least one sample, and the first is not missing.
    bool has_values() const;
    // The sample at index floor(pct * size) for pct from 0 to 1; 0 when that index is past the
    // end, or pct is negative or NaN.
    double get_value_at_percent(double pct) const;

    // "ChannelData (3_12): Speed(km/h): min/max:0.0/300.0 prec:1"
    std::string text() const;
};

using ChannelDataPtr = std::shared_ptr<ChannelData>;

}  // namespace velmor
