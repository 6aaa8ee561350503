#pragma once
// The samples of one shown lap, channel by channel: a recorded lap read from its lap-data lines,
// or the live lap of an event device, which grows by one sample per live message and keeps the
// newest MAX_DATA_SAMPLES per channel. Its ChannelData objects are handed to every gauge that
// shows the lap, which reads them in place.
//
// On the GraphQL form the lap comes as an MCAP container instead, one JSON object per message
// from channel name to value, which is read straight into the channels (from_mcap).
//
// The lap-data lines: one JSON object per sample instant, in time order, with "values", an array
// of {"name": channel, "value": number} and {"name": "Position", "latitude": degrees,
// "longitude": degrees}. A line names only the channels that have a value at that instant; a
// channel keeps its last value until a later line names it again.

#include "core/channels.h"
#include "core/json.h"
#include "core/sourceref.h"
#include "service/lapdata/lap_data_stream.h"
#include "service/net/blocking_http.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velmor::dashboard {

class LapColumns;  // lap_data.cpp

inline constexpr size_t MAX_DATA_SAMPLES = 6000;
inline constexpr double DEFAULT_MIN_VALUE = 0;
inline constexpr double DEFAULT_MAX_VALUE = 100;
// Lines of a lap-data answer that are each logged when bad; after them only the count is.
inline constexpr size_t LAPDATA_LOGGED_BAD_LINES = 5;

// One parsed entry: its value, and for "Position" the pair (latitude, longitude).
struct LapValue {
    double value = 0;
    std::optional<std::pair<double, double>> position;
    bool operator==(const LapValue&) const = default;
};

// One sample of a channel with its place in the lap.
struct ChannelSample {
    double time = 0;
    double distance = 0;
    double value = 0;
};

class LapData {
public:
    using ChannelList = std::vector<std::pair<std::string, ChannelDataPtr>>;

    // A lap with the metadata channels and no values (the live lap starts so). catalogue fills
    // in channels the data names without metadata (default metadata when null).
    LapData(const ChannelMetaMap& channel_meta, SourceRef source_ref, std::string name = {},
            std::shared_ptr<const SystemChannels> catalogue = nullptr, Json env = nullptr);

    // A recorded lap from its lines. A line that cannot be read (a bad line, a truncated last
    // line, a Position without its pair, a channel named twice) is dropped with a log line; the
    // lap keeps the others.
    static std::unique_ptr<LapData> from_lines(const ChannelMetaMap& channel_meta, SourceRef source_ref,
                                               const JsonLines& lines, std::string name = {},
                                               std::shared_ptr<const SystemChannels> catalogue = nullptr,
                                               Json env = nullptr);

    // A recorded lap from an MCAP container, each message one sample (a JSON object from channel
    // name to value), decoded straight into the channels: the same lap as from_lines gives for
    // the lines mcap_to_legacy_lap_stream makes of it. Raises McapError for a container it
    // cannot read (or one past the lap's bounds) and ValueError for a message that is no JSON
    // object (ill-formed UTF-8 included); a sample whose Latitude or Longitude is no number, or
    // that names a member twice, is dropped with a log line; a member named "Position" is no
    // channel (the position is made of Latitude and Longitude) and is passed over.
    static std::unique_ptr<LapData> from_mcap(const ChannelMetaMap& channel_meta, SourceRef source_ref,
                                              std::string_view mcap, std::string name = {},
                                              std::shared_ptr<const SystemChannels> catalogue = nullptr,
                                              Json env = nullptr);

    // A recorded lap fetched (blocking: worker threads only) from lap_data_uri with the
    // service's headers. The token goes only to the service's own origin (or through the
    // GraphQL layer for a velmor:// address, whose answer is the lap's MCAP container, read by
    // from_mcap with no lines in between). A failed fetch or an answer that holds no lap-data
    // lines or container raises (FetchError, ValueError; McapError for a container that cannot
    // be read); no lap is made. A raised `abort` abandons the fetch (FetchError "... aborted").
    static std::unique_ptr<LapData> fetch(const ChannelMetaMap& channel_meta, SourceRef source_ref,
                                          const std::string& lap_data_uri, std::string name = {},
                                          const std::string& token = {},
                                          std::shared_ptr<const SystemChannels> catalogue = nullptr,
                                          Json env = nullptr, const AbortToken& abort = {});

    // One entry of a line as (name, value). ValueError for an entry that is not an object with
    // a text "name", or a "Position" without numeric "latitude" and "longitude"; a "value" that
    // is not a number reads as NaN.
    static std::pair<std::string, LapValue> parse_lapdata(const Json& entry);

    struct Appended {
        size_t longest = 0;  // the longest channel named by the message, after the append
        size_t dropped = 0;  // samples dropped from the front by this append: 0 or 1
        bool operator==(const Appended&) const = default;
    };
    // Appends one live message's entries (a JSON array) as one sample: the channels it names
    // move on by one (the oldest dropped at MAX_DATA_SAMPLES), then every other channel with
    // values that is shorter than the longest named one repeats its last value up to that
    // length. An entry that cannot be read is skipped with a log line.
    Appended append_lapdata(const Json& values);

    // Empties every channel (keeping them) and recomputes the extremes: a new live lap starts.
    void clear_lapdata();

    const ChannelList& channel_data() const { return channels_; }
    // The channel's data, or null.
    ChannelDataPtr channel(std::string_view name) const;
    std::vector<std::string> get_channels() const;
    // The channel's number of values; none for a channel the lap does not have.
    std::optional<size_t> get_len(std::string_view name) const;
    // The value at fraction x length rounded toward zero; 0 when that lies outside the values,
    // none for a channel the lap does not have.
    std::optional<double> get_value_at_pct(std::string_view name, double fraction) const;
    // The value at index, a negative one counting from the end; none for a channel the lap does
    // not have. An index outside the values throws IndexError.
    std::optional<double> point_at(long long index, std::string_view name) const;
    // The first and the last value: 0 when the channel has none, none for a channel the lap does
    // not have.
    std::optional<double> get_first_value(std::string_view name) const;
    std::optional<double> get_last_value(std::string_view name) const;

    const SourceRef& source_ref() const { return source_ref_; }
    const std::string& name() const { return name_; }
    Json env = Json::object();
    std::string token;

    // First and last value of "ElapsedTime" and "Distance": none when the lap lacks the channel,
    // 0 when it has no values. Computed when the lap is made and by clear_lapdata only.
    std::optional<double> min_time, max_time, min_distance, max_distance;

private:
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };

    ChannelDataPtr add_channel(const std::string& name, const ChannelMeta& meta);
    ChannelDataPtr add_catalogue_channel(const std::string& name);
    void extract(const JsonLines& lines);
    void store(LapColumns& columns);
    void compute_extremes();

    SourceRef source_ref_;
    std::string name_;
    std::shared_ptr<const SystemChannels> catalogue_;
    ChannelList channels_;
    std::unordered_map<std::string, size_t, NameHash, std::equal_to<>> index_;
    // The channel of each entry position of the last live message: a device sends its channels
    // in the same order, so one comparison of the name finds most of them without hashing it.
    std::vector<size_t> live_guess_;
};

}  // namespace velmor::dashboard
