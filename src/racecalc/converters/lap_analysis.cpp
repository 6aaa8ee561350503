// Lap analysis, GPS points and lap timing over a converted log.
#include "racecalc/converters/base_converter.h"

#include "core/errors.h"
#include "core/log.h"
#include "core/text.h"
#include "racecalc/timing/lap_timer.h"
#include "racecalc/track/track_map.h"

#include <algorithm>
#include <cmath>

namespace velmor {

namespace {

// Integer part of a cell; a cell that is not a number counts as 0.
int64_t cell_int(double v) {
    // The bound sits just under 2^63, about 9.223e18, because casting a double that int64_t cannot
    // hold is undefined behaviour.
    if (!std::isfinite(v) || std::abs(v) >= 9.2e18) return 0;
    return static_cast<int64_t>(std::trunc(v));
}

// The timing channels lap timing writes, in the order in which missing ones are appended.
constexpr std::array<std::string_view, 8> TIMING_CHANNELS{"ElapsedTime", "Distance", "LapTime",   "CurrentLap",
                                                         "LapCount",    "Sector",   "SectorTime", "SessionTime"};

}  // namespace

// One pass over the rows gathers evidence on whether the log already carries usable lap channels,
// and the verdict at the end needs all of it at once.
BaseTelemetryConverter::LapcountAnalysis BaseTelemetryConverter::analyze_laps(const IntermediateTelemetryObject& table) {
    LapcountAnalysis result;
    const int iv = table.get_channel_index("Interval");
    const int lc = table.get_channel_index("LapCount");
    const int lt = table.get_channel_index("LapTime");
    const int cl = table.get_channel_index("CurrentLap");
    const int et = table.get_channel_index("ElapsedTime");
    const int di = table.get_channel_index("Distance");
    const int st = table.get_channel_index("SessionTime");
    if (iv < 0 || lc < 0 || lt < 0 || cl < 0 || et < 0 || di < 0 || st < 0) return result;
    const TelemetryData& data = table.data;
    // Channel indices serve as column indices below, so a table whose block and channel list
    // differ in width is not read.
    if (data.columns() != table.channels.size()) return result;

    int64_t first_interval = 0, last_interval = 0;
    int64_t max_lap_count = 0, max_current_lap = 0;
    // Flags that start true are assumptions one row can break; those that start false need at
    // least one row to prove them.
    bool any_lap_time = false, any_elapsed = false, any_distance = false, any_session = false;
    bool current_lap_plausible = true, current_lap_matches = false;
    bool lap_count_monotonic = true, increments_plausible = true;
    bool elapsed_resets_on_lap = false, distance_resets_on_lap = false;
    bool elapsed_monotonic = true, distance_monotonic = true, session_monotonic = true;
    int64_t prev_lap_count = 0;
    double prev_elapsed = 0, prev_distance = 0, prev_session = 0;

    const size_t rows = data.rows();
    for (size_t r = 0; r < rows; ++r) {
        const auto row = data.row(r);
        const int64_t interval = cell_int(row[static_cast<size_t>(iv)]);
        const int64_t lap_count = cell_int(row[static_cast<size_t>(lc)]);
        const int64_t current_lap = cell_int(row[static_cast<size_t>(cl)]);
        const double lap_time = row[static_cast<size_t>(lt)];
        const double elapsed = row[static_cast<size_t>(et)];
        const double distance = row[static_cast<size_t>(di)];
        const double session = row[static_cast<size_t>(st)];

        if (r == 0) first_interval = interval;
        last_interval = interval;
        max_lap_count = std::max(max_lap_count, lap_count);
        max_current_lap = std::max(max_current_lap, current_lap);
        any_lap_time |= lap_time > 0;
        any_elapsed |= elapsed > 0;
        any_distance |= distance > 0;
        any_session |= session > 0;
        // CurrentLap may equal LapCount or be one ahead: with 3 laps counted, 3 and 4 pass and 5
        // does not. At least one row must be one ahead.
        if (current_lap < lap_count || current_lap > lap_count + 1) current_lap_plausible = false;
        if (current_lap == lap_count + 1) current_lap_matches = true;

        if (r > 0) {
            if (lap_count < prev_lap_count) {
                lap_count_monotonic = false;
            } else if (lap_count > prev_lap_count) {
                if (lap_count - prev_lap_count != 1) increments_plausible = false;
                // A lap change shows as a restart: ElapsedTime going from 1.52 to 0.01 as LapCount
                // rises counts, and so does an unchanged value. One such change in the log is
                // enough.
                if (elapsed <= prev_elapsed) elapsed_resets_on_lap = true;
                if (distance <= prev_distance) distance_resets_on_lap = true;
                prev_lap_count = lap_count;
            } else if (lap_count > 0) {
                // Within a lap these may not fall, but only once a lap has been counted; while
                // LapCount is 0 they may go backwards without effect.
                if (elapsed < prev_elapsed) elapsed_monotonic = false;
                if (distance < prev_distance) distance_monotonic = false;
            }
            if (session < prev_session) session_monotonic = false;
        } else {
            prev_lap_count = lap_count;
        }
        prev_elapsed = elapsed;
        prev_distance = distance;
        prev_session = session;
    }

    result.total_detected_laps = static_cast<int>(max_lap_count);
    // Interval is taken as milliseconds and the cast drops the fraction: 5000 to 125900 gives
    // 120.9, stored as 120.
    result.total_time_sec = static_cast<int64_t>(static_cast<double>(last_interval - first_interval) / 1000.0);
    // One lap per 300 seconds, rounded down, so 3700 seconds give 12. The verdict below does not
    // use it.
    result.typical_anticipated_laps = static_cast<int>(result.total_time_sec / 300);
    log_info("telemetry-integration: total data elements {} across {} sec", rows, result.total_time_sec);
    log_info("telemetry-integration: Guessing there should be at least {} laps", result.typical_anticipated_laps);
    log_info("telemetry-integration: Detected a total of {} laps", result.total_detected_laps);

    // The restart flags can only be set where LapCount rises between two rows, so a log whose
    // LapCount stays at 5 throughout is judged to have no laps. An empty table fails too.
    result.probably_has_laps = result.total_detected_laps > 0 && lap_count_monotonic && increments_plausible &&
                               any_lap_time && any_elapsed && any_distance && any_session && elapsed_resets_on_lap &&
                               distance_resets_on_lap && elapsed_monotonic && distance_monotonic && session_monotonic &&
                               current_lap_plausible && current_lap_matches && max_current_lap >= max_lap_count;
    return result;
}

std::vector<GeoPoint> BaseTelemetryConverter::get_Geopoints(const IntermediateTelemetryObject& table, int density) {
    // The density is the row step below: 0 would never move the loop on, and a negative value
    // would become a huge size_t.
    if (density <= 0) throw ValueError(format("density must be greater than 0, not {}", density));
    std::vector<GeoPoint> points;
    const int la = table.get_channel_index("Latitude");
    const int lo = table.get_channel_index("Longitude");
    if (la < 0 || lo < 0 || table.data.columns() != table.channels.size()) return points;
    const size_t rows = table.data.rows();
    // With 10 rows and a density of 4, rows 0, 4 and 8 are looked at; an invalid position is
    // dropped, not replaced by a neighbour.
    for (size_t r = 0; r < rows; r += static_cast<size_t>(density)) {
        const GeoPoint p(table.data.at(r, static_cast<size_t>(la)), table.data.at(r, static_cast<size_t>(lo)));
        // A position is any valid point: near the equator or the prime meridian too.
        if (p.valid()) points.push_back(p);
    }
    return points;
}

// Replays the log through a LapTimer row by row and writes the timer's state back into the same
// row, over any timing values already there.
void BaseTelemetryConverter::apply_laptiming(IntermediateTelemetryObject& table, const TrackMap* track,
                                             const LapProgressCallback& progress_callback) {
    TelemetryData& data = table.data;
    const size_t rows = data.rows();
    // An empty table returns before the Interval check, so it neither throws nor gains timing
    // channels.
    if (rows == 0) return;
    const int iv = table.get_channel_index("Interval");
    if (iv < 0) throw RuntimeError("Interval channel missing; cannot apply lap timing");

    LapTimer timer;
    timer.set_active_track(track, 10);
    const double first_interval = data.at(0, static_cast<size_t>(iv));
    timer.set_session_time(static_cast<double>(cell_int(first_interval)));
    timer.reset_lapstats();
    LapTimerFeed feed(timer);

    // The timing channels: missing ones appended in order, existing ones keep their place.
    std::array<size_t, TIMING_CHANNELS.size()> out{};
    // Counting first lets the block be widened once for all missing columns. Columns and channel
    // entries then both go at the end in equal number, which keeps channel and column indices the
    // same.
    size_t missing = 0;
    for (std::string_view name : TIMING_CHANNELS)
        if (table.get_channel_index(name) < 0) ++missing;
    if (missing) {
        data.append_columns(missing, 0.0);
        for (std::string_view name : TIMING_CHANNELS)
            if (table.get_channel_index(name) < 0) table.channels.emplace_back(std::string(name), "", 0, 0, 1, 2);
    }
    // out[k] is the column of TIMING_CHANNELS[k], and the writes at the end of the row loop rely
    // on that order.
    for (size_t k = 0; k < TIMING_CHANNELS.size(); ++k) {
        const int i = table.get_channel_index(TIMING_CHANNELS[k]);
        out[k] = static_cast<size_t>(i);
        const auto& name = TIMING_CHANNELS[k];
        if (name == "CurrentLap" || name == "LapCount" || name == "Sector") table.channels[out[k]].whole_numbers = true;
    }

    // These channels are optional: without Speed the timer is fed 0, and without Latitude or
    // Longitude no row is timed at all.
    const int sp = table.get_channel_index("Speed");
    const int la = table.get_channel_index("Latitude");
    const int lo = table.get_channel_index("Longitude");
    const int gq = table.get_channel_index("GPSQual");

    double interval = 0, speed = 0, latitude = 0, longitude = 0;
    // Integer division sets the reporting step: 1000 rows report every 10th row, and fewer than
    // 200 report every row. The minimum of 1 keeps the modulo below from dividing by zero.
    const size_t step = std::max<size_t>(1, rows / 100);
    for (size_t r = 0; r < rows; ++r) {
        if (progress_callback && r % step == 0) progress_callback(double(r) / double(rows), timer.get_lap_count());
        auto row = data.row(r);
        // Held values: an empty cell keeps the previous value, and so does a clock or a
        // coordinate of 0 (no fix). A speed of 0 is a real speed: the car stands.
        const double iv_cell = row[static_cast<size_t>(iv)];
        if (std::isfinite(iv_cell) && iv_cell != 0) interval = static_cast<double>(cell_int(iv_cell));
        if (sp >= 0) {
            const double v = row[static_cast<size_t>(sp)];
            if (!std::isnan(v)) speed = v;
        }
        if (la >= 0) {
            const double v = row[static_cast<size_t>(la)];
            if (!std::isnan(v) && v != 0) latitude = v;
        }
        if (lo >= 0) {
            const double v = row[static_cast<size_t>(lo)];
            if (!std::isnan(v) && v != 0) longitude = v;
        }
        // Quality is not held like the values above: a cell that is not a number gives 0, and a
        // log without the channel gives 1.
        const int quality = gq >= 0 ? static_cast<int>(cell_int(row[static_cast<size_t>(gq)])) : 1;
        // Until both coordinates have had a value, the row is neither fed nor written: new columns
        // keep their 0 and existing ones their old numbers.
        if (latitude == 0 || longitude == 0) continue;

        feed.feed(interval, speed, GeoPoint(latitude, longitude), quality);

        row[out[0]] = timer.get_elapsed_time_minutes();
        row[out[1]] = timer.get_lap_distance();
        row[out[2]] = timer.get_last_lap_time_in_minutes();
        row[out[3]] = timer.get_current_lap();
        row[out[4]] = timer.get_lap_count();
        row[out[5]] = timer.get_sector();
        row[out[6]] = timer.get_last_sector_time_in_minutes();
        row[out[7]] = timer.get_session_time_minutes();
    }
    // The loop's own reports stay below 1.0, so completion is reported here.
    if (progress_callback) progress_callback(1.0, timer.get_lap_count());
}

}  // namespace velmor
