#pragma once
// The log converter framework: the converter contract, the converted log (one table of
// channels and rows), the canonical channel names with the alias matching every reader
// applies, channel adjustments, the sanitising of channel names and units, the generated "Utc"
// channel, the recording start from a header, cancellation, and the operations over a
// converted log (lap analysis and lap timing, resampling, the own CSV export).
//
// How a reader plugs in:
//   class FooConverter : public BaseTelemetryConverter {
//   public:
//       std::string name() const override { return "Foo log file"; }
//       std::optional<IntermediateTelemetryObject> convert(const QString& input_file_path,
//           const ConvertProgressCallback& progress_callback = no_callback,
//           std::optional<int64_t> utc0_ms = std::nullopt,
//           const CancellationToken& cancel = CancellationToken::current()) const override;
//   };
// and convert does, in order:
//   1. a missing file: throw ValueError(format("Invalid input file {}", path));
//   2. TextFileReader in = open_text_file(path) (text_input.h); parse the header bytes into
//      table.metadata (to_lowest_info_type), the channels (Channel{name, unit}) and the alias
//      table table.cannonical_channels; then channel_match(table);
//   3. table.data.reset(table.channels.size()), table.data.reserve_rows(expected rows, 1) (the
//      spare column takes the generated "Utc" in place; reserve_rows also asks for huge pages,
//      which on this kind of machine saves most of the cost of a fresh table), and per
//      data line table.data.append_row() filled with parse_number() values; poll
//      cancel.is_cancelled() (cheap) before header lines and data rows and return std::nullopt
//      when it says so; report progress with ProgressSteps;
//   4. table.widen_ranges(first data column) when the reader widens ranges over the values;
//   5. ensure_utc_channel(table, utc0_ms) (after the metadata is filled: with no utc0_ms the
//      recording's own start is used), progress done(), return finalize_output_channels(table).
// A reader never clears the cancellation state: the token it is handed was taken when the
// conversion was requested, so a cancel that comes before the reader starts still counts.
// Errors about the input name the file and the line (TextFileReader::where()).
//
// Threads: none of its own. A conversion, lap timing or export runs on one worker thread at a
// time; the cancellation state is the one thing shared between threads (atomics).

#include "core/json.h"
#include "racecalc/converters/telemetry_data.h"
#include "racecalc/converters/text_input.h"
#include "racecalc/geo/geo_point.h"

#include <QString>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace velmor {

class TrackMap;

// Whether a conversion has been cancelled. Take the token when the conversion is requested (on
// the thread that requests it, before the worker starts) and hand it to convert: every
// set_cancellation_flag(true) after that moment cancels it, and nothing that happened before
// (a stale request, or one that was already answered) does.
class CancellationToken {
public:
    // A token for a conversion requested now.
    static CancellationToken current();
    // A token that is never cancelled.
    static CancellationToken never() { return CancellationToken(UINT64_MAX); }
    bool is_cancelled() const;

private:
    explicit CancellationToken(uint64_t generation) : generation_(generation) {}
    uint64_t generation_;
};

class BaseTelemetryConverter {
public:
    // --- Constants ---
    static constexpr std::array<TextEncoding, 2> TEXT_FILE_ENCODINGS{TextEncoding::Utf8, TextEncoding::Cp1252};
    static constexpr int64_t ENCODING_DETECTION_CHUNK_SIZE = 65536;
    static constexpr size_t MAX_CHANNEL_LEN = 11;
    static constexpr size_t MAX_UNITS_LEN = 7;
    static constexpr std::string_view CHANNEL_FALLBACK_PREFIX = "Ch";
    static constexpr int DEFAULT_PRECISION = 2;
    static constexpr double INF = std::numeric_limits<double>::infinity();
    // Time values read from a file must lie in these ranges: a start taken from a Utc column
    // is an epoch millisecond after 1970-01-01 and before the year 10000 (a header date has
    // years 1 to 9999); an Interval is a millisecond count that a double holds exactly.
    static constexpr int64_t MAX_START_UTC_MS = 253402300799999;  // 9999-12-31T23:59:59.999Z
    static constexpr double MAX_INTERVAL_MS = 9007199254740992.0;  // 2^53

    // Names that sanitising and renaming never touch.
    static constexpr std::array<std::string_view, 14> RESERVED_CHANNEL_NAMES{
        "Utc",      "Speed",     "Sector",     "GPSQual",    "LapTime",     "Distance",   "Interval",
        "LapCount", "Latitude",  "Longitude",  "CurrentLap", "SectorTime",  "ElapsedTime", "SessionTime"};
    static bool is_reserved_channel_name(std::string_view name);

    // A canonical channel record; unit "X" means: keep the source unit.
    struct CanonicalChannel {
        std::string_view key;
        std::string_view name;
        std::string_view unit;
        double min;
        double max;
    };
    static constexpr std::array<CanonicalChannel, 5> CANNONICAL_CHANNELS{{
        {"interval", "Interval", "ms", 0, 0},
        {"utc", "Utc", "ms", 0, 0},
        {"latitude", "Latitude", "Degrees", INF, -INF},
        {"longitude", "Longitude", "Degrees", INF, -INF},
        {"speed", "Speed", "X", INF, -INF},
    }};
    // The record of a key, or nullptr.
    static const CanonicalChannel* canonical_channel(std::string_view key);

    // --- The table ---

    // One column of the converted log.
    struct Channel {
        std::string name;
        std::string unit;
        double min = INF;
        double max = -INF;
        int convf = 1;  // sample rate, Hz
        int precision = DEFAULT_PRECISION;
        std::string original_name;  // as the source file had them; never change
        std::string original_unit;
        bool selected = true;  // only selected channels are exported
        // The channel's values are whole numbers (counts, numbers): the own CSV log writes a
        // whole value of such a channel without a point ("2", not "2.0"); "Interval" and "Utc"
        // are written that way in any case. Set for "Utc" by ensure_utc_channel, for the lap and
        // sector numbers by lap timing, for "Interval" and "Utc" by resampling, and by the own
        // CSV reader for a column whose every value was written as an integer.
        bool whole_numbers = false;

        Channel() = default;
        Channel(std::string name_, std::string unit_ = {}, double min_ = INF, double max_ = -INF, int convf_ = 1,
                int precision_ = DEFAULT_PRECISION)
            : name(std::move(name_)), unit(std::move(unit_)), min(min_), max(max_), convf(convf_),
              precision(precision_), original_name(name), original_unit(unit) {}

        // Widens the range over a value (NaN leaves it unchanged).
        void widen(double v) {
            if (v < min) min = v;
            if (v > max) max = v;
        }
    };

    // The converted log.
    struct IntermediateTelemetryObject {
        // Header fields of the source file (text to number or text), exactly as the file has
        // them: nothing the converters derive is kept here, so no header line can pose as it.
        Json metadata = Json::object();
        // The first value of the file's own Utc column that is a valid recording start (see
        // ensure_utc_channel), when it had one.
        std::optional<int64_t> source_start_utc_ms;
        std::vector<Channel> channels;
        // The reader's alias table, in order: a comma-separated list of source names to a key
        // of CANNONICAL_CHANNELS.
        std::vector<std::pair<std::string, std::string>> cannonical_channels;
        // Rows parallel to channels: data.columns() == channels.size() once rows exist.
        TelemetryData data;
        // What the reader passed over or found cut while reading, one sentence each in words
        // for the person who chose the file ("The last row was cut ..."); empty for a whole
        // file. Readers add them; nothing else reads the rows differently because of them.
        std::vector<std::string> read_notes;

        IntermediateTelemetryObject() = default;
        explicit IntermediateTelemetryObject(Json metadata_) : metadata(std::move(metadata_)) {
            if (!metadata.is_object()) metadata = Json::object();
        }

        // Index of the first channel with exactly that name, or -1.
        int get_channel_index(std::string_view name) const;
        // Widens every channel's range from `first_column` on over its column's values.
        void widen_ranges(size_t first_column = 0);
        // Inserts a channel before `index`, every row getting `fill` in its column.
        void insert_channel(size_t index, Channel channel, double fill = 0.0);
        // Removes a channel and its column.
        void remove_channel(size_t index);
    };

    // A requested change to one channel; absent fields leave the channel's value unchanged.
    struct ChannelAdjustment {
        std::string current_name;
        std::optional<int> channel_index;
        std::optional<std::string> new_name;
        std::optional<std::string> unit;
        std::optional<double> minv;
        std::optional<double> maxv;
        std::optional<int> convf;
        std::optional<int> precision;
    };

    // The result of analyze_laps.
    struct LapcountAnalysis {
        int typical_anticipated_laps = 0;
        int total_detected_laps = 0;
        bool probably_has_laps = false;
        int64_t total_time_sec = 0;
    };

    using ChannelConfigurator = std::function<std::vector<ChannelAdjustment>(IntermediateTelemetryObject&)>;

    // --- The converter contract ---
    virtual ~BaseTelemetryConverter() = default;
    // The reader's display name. NotImplementedError here.
    virtual std::string name() const;
    // Reads the file into a finished table, or nullopt when the conversion was cancelled.
    // utc0_ms: the epoch milliseconds of the first row's "Utc"; when absent, the recording's
    // own start (its Utc column, else its header date), else the current time. Invalid input
    // throws (ValueError and friends, with the file and line). NotImplementedError
    // "This function should be implemented" here.
    virtual std::optional<IntermediateTelemetryObject> convert(const QString& input_file_path,
                                                               const ConvertProgressCallback& progress_callback = no_callback,
                                                               std::optional<int64_t> utc0_ms = std::nullopt,
                                                               const CancellationToken& cancel = CancellationToken::current()) const;

    // --- Channel operations ---

    // Applies the alias table: per entry in order, the first channel not matched yet whose name
    // is one of the entry's source names takes the canonical name, unit (unless "X") and
    // range. RuntimeError "no channels to match, check file" for a table without channels.
    static void channel_match(IntermediateTelemetryObject& table);
    // Applies the adjustments in order; those before a failing one stay applied. Errors:
    // IndexError "Channel index {i} is out of range", ValueError "Channel adjustment current_name
    // cannot be empty", KeyError "Channel '{name}' not found", ValueError "Channel name '{name}'
    // already exists".
    static IntermediateTelemetryObject& apply_channel_adjustments(IntermediateTelemetryObject& table,
                                                                  const std::vector<ChannelAdjustment>& adjustments);
    static IntermediateTelemetryObject& configure_output_channels(IntermediateTelemetryObject& table,
                                                                  const ChannelConfigurator& configurator);
    // sanitize_channel_names, then sanitize_channel_units; false when cancelled on the way.
    static bool finalize_output_channels(IntermediateTelemetryObject& table,
                                         const CancellationToken& cancel = CancellationToken::never());
    // Names: ASCII letters and digits, at most 11 characters, unique, reserved names kept. Time
    // linear in the channels, whatever names repeat; the token is polled every
    // CANCEL_POLL_CHANNELS channels (false: cancelled, the names part done).
    static bool sanitize_channel_names(IntermediateTelemetryObject& table,
                                       const CancellationToken& cancel = CancellationToken::never());
    static constexpr size_t CANCEL_POLL_CHANNELS = 256;
    // Units: no white space, no unprintable characters, no "," or "|", at most 7 characters.
    static void sanitize_channel_units(IntermediateTelemetryObject& table);

    // The names given so far in one table: a base name becomes itself cut to MAX_CHANNEL_LEN, or
    // when that is taken the first free of the base cut to leave room for 1, 2, 3, ... then
    // that number.
    class UniqueChannelNames {
    public:
        void reserve_name(std::string name) { used_.insert(std::move(name)); }
        std::string take(const std::string& base);

    private:
        std::unordered_set<std::string> used_;
        // Per stem and number width: the lowest number not tried yet.
        std::unordered_map<std::string, std::uint64_t> next_;
    };
    // The sanitised base of one name (column index for the "Ch" fallback), before it is made
    // unique; the unique name among those used; and one unit.
    static std::string sanitized_channel_base(std::string_view name, size_t index);
    static std::string sanitized_channel_name(std::string_view name, size_t index, UniqueChannelNames& used);
    static std::string sanitized_unit(std::string_view unit);

    // Replaces any "Utc" channel by one generated from "Interval", directly after it: a Utc
    // column of the file gives its first value that is a valid start (whole, from 1 to
    // MAX_START_UTC_MS; other values are passed over) as table.source_start_utc_ms; the first
    // row's Utc is utc0_ms, else the recording's own start (that column, anchored at the row
    // that carried it, else the header date), else the current time. RuntimeError "Interval
    // channel missing; cannot generate Utc channel"; ValueError "Interval value {v} on row {r}
    // is not a number" or "... is out of range" (beyond MAX_INTERVAL_MS), and "Utc value on
    // row {r} is out of range" where utc0_ms and the Intervals leave the range of the clock.
    static void ensure_utc_channel(IntermediateTelemetryObject& table, std::optional<int64_t> utc0_ms);
    // The recording start from "Log Date"/"Log Time", "Date"/"Time" or "Datecode" header
    // fields, read as UTC; nullopt when none parses (years 1 to 9999).
    static std::optional<int64_t> header_start_ms(const Json& metadata);
    // table.source_start_utc_ms when set, else header_start_ms.
    static std::optional<int64_t> source_start_utc_ms(const IntermediateTelemetryObject& table);

    // --- Text files ---
    // "utf-8" or "cp1252": the first candidate that decodes the whole file strictly; the last
    // one (logged "Falling back to {enc} for {path}") when none does.
    static std::string detect_text_file_encoding(const QString& path,
                                                 const std::vector<TextEncoding>& encodings = {TextEncoding::Utf8, TextEncoding::Cp1252});

    // --- Cancellation ---
    // true: cancels every conversion whose token was taken before, and sets the flag that
    // is_cancellation_flag_set reports once. false: clears that flag.
    static void set_cancellation_flag(bool value);
    // True when the flag is set, clearing it (one request answers one poll).
    static bool is_cancellation_flag_set();

    // --- Lap analysis and lap timing over a log ---
    static LapcountAnalysis analyze_laps(const IntermediateTelemetryObject& table);
    // Positions of the rows 0, density, 2 * density, ... that are valid points (both
    // coordinates present and not 0), in row order; empty without "Latitude" or "Longitude".
    static std::vector<GeoPoint> get_Geopoints(const IntermediateTelemetryObject& table, int density = 20);
    // Runs the GPS lap timer over every row against the track (10 m circles) and writes the
    // timing channels, appending the missing ones. Progress: fraction and laps finished.
    static void apply_laptiming(IntermediateTelemetryObject& table, const TrackMap* track,
                                const LapProgressCallback& progress_callback = {});

    // --- Resampling and the own CSV log ---
    // Resamples to the rate in place (nearest row, ties to the earlier one). Without a rate:
    // unchanged. ValueError "target_sample_rate_hz must be greater than 0"; RuntimeError
    // "Interval channel missing; cannot downsample data".
    static IntermediateTelemetryObject& downsample(IntermediateTelemetryObject& table,
                                                   std::optional<int> target_sample_rate_hz);
    // Resamples (when a rate is given), finalises the channels and writes the own CSV log of the
    // selected channels to the file, replacing it.
    static void haphazard_QVN_export(IntermediateTelemetryObject& table, const QString& output_filename,
                                     const ConvertProgressCallback& progress_callback = no_callback,
                                     std::optional<int> target_sample_rate_hz = std::nullopt);
};

using IntermediateTelemetryObject = BaseTelemetryConverter::IntermediateTelemetryObject;
using ChannelAdjustment = BaseTelemetryConverter::ChannelAdjustment;
using LapcountAnalysis = BaseTelemetryConverter::LapcountAnalysis;

// The upload's resampling rate.
inline constexpr int UPLOAD_TARGET_SAMPLE_RATE_HZ = 10;

}  // namespace velmor
