#pragma once
// Lap timing of the devservice's laps, by the client's own lap timer: a car driving planned laps
// around a venue's outline is sampled at 10 Hz and timed against the venue's track
// (BaseTelemetryConverter::apply_laptiming, the GPS lap timer); the predictive channels are
// added against the best lap so far; and the finished laps of a timed log are cut out as the lap
// data lines the service answers. Uploaded logs go the same way (devservice/log_import.h).
//
// Channel units: "ElapsedTime", "LapTime", "PredTime", "SectorTime" and "SessionTime" in minutes,
// "Distance" in km, "LapDelta" in seconds (positive: behind the reference lap), "CurrentLap",
// "LapCount" and "Sector" whole numbers, "Interval" in ms.

#include "core/json.h"
#include "racecalc/converters/base_converter.h"
#include "racecalc/track/track_map.h"

#include <QByteArray>
#include <memory>
#include <optional>
#include <vector>

namespace velmor::dev {

// One finished lap of a timed log: the rows [first_row, end_row) whose "CurrentLap" is its
// number, and its time as the lap timer measured it.
struct LapSpan {
    size_t first_row = 0;
    size_t end_row = 0;
    int lap = 0;          // its "CurrentLap"
    double start_ms = 0;  // its start on the log's "Interval" clock
    double lap_ms = 0;    // the lap timer's lap time
    double lap_minutes = 0;  // the same, as its "LapTime" has it
    Json aggregates = Json::object();  // "Speed" (and "RPM" when logged): min, max, avg of its rows
};

// v rounded to a multiple of step (a step below 1 by its inverse: 0.1 gives the double nearest
// to the tenth).
double round_step(double v, double step);

// A lap time in minutes as the lap rows and the "LapTime" lines carry it (to 1e-6 minutes).
inline double lap_minutes_answered(double minutes) { return round_step(minutes, 1e-6); }

// The track record of a venue row (the catalogue's form); nullopt (logged) when it is none.
std::optional<TrackMap> venue_track(const Json& venue);

// The finished laps of a timed log (one with "CurrentLap", "LapCount", "LapTime" and
// "ElapsedTime"), in order: a lap counts once "LapCount" reaches its number; the lap in progress
// at the end of the log is left out. Empty for a log without those channels.
std::vector<LapSpan> finished_laps(const IntermediateTelemetryObject& log);

// Adds (or rewrites) "PredTime" and "LapDelta" of a timed log (one that has "ElapsedTime",
// "Distance", "LapTime", "CurrentLap" and "LapCount"): in every row of a lap in progress, the
// reference is the fastest lap finished before it; LapDelta is the lap's elapsed time less the
// reference's elapsed time at the same lap distance (interpolated), in seconds, and PredTime
// the reference's lap time plus that delta. Both are 0 while no reference exists and between
// laps. False (nothing changed) when a channel is missing.
bool add_predictive_channels(IntermediateTelemetryObject& log);

// The lap's rows as JSON lines, {"values": [{"name": channel, "value": number}, ...]} each, in
// the log's channel order: "Interval" rebased to ms from the lap's first row, "Utc" left out,
// then {"name": "Position", "latitude", "longitude"} when the row has both coordinates (last,
// where the GraphQL form's samples put it too), values that are no number left out, the demo's channels rounded to their
// resolution.
QByteArray lap_lines(const IntermediateTelemetryObject& log, const LapSpan& lap);

// A session on track: from the pits onto the track, the planned laps, and part of an in-lap.
// Its JSON form (to_json, from_json) is kept with each lap row of the session, so that its lap
// data can be rebuilt whenever asked for.
struct SessionPlan {
    Json venue;                       // the venue row (the catalogue's track record); null: none
    std::vector<double> lap_seconds;  // the planned lap durations
    double phase = 0;                 // shifts the corners of the driver's trace
    double max_rpm = 7400;
    int laps_before = 0;              // laps of the day before the session: added to CurrentLap and LapCount

    Json to_json() const;
    Json numbers_json() const;  // without the venue
    static SessionPlan from_json(const Json& j);
};

struct TimedSession {
    IntermediateTelemetryObject log;  // 10 Hz, timed, with the predictive channels
    std::vector<LapSpan> laps;        // finished laps; for a session without a venue, the planned laps
    std::vector<double> planned_start_ms;  // where each planned lap starts, then where the last ends
};

// Drives and times a session. A session without a venue has no positions: the lap timer then
// times nothing (its timing channels stay 0) and the laps are cut at their planned times.
TimedSession time_session(const SessionPlan& plan);

// time_session, remembered per plan in this process (the seed asks for the same sessions every
// time it runs; the lap data of the last few sessions asked for is kept whole). Thread-safe.
std::shared_ptr<const TimedSession> timed_session(const SessionPlan& plan);

// The laps of timed_session(plan) alone, remembered for every plan asked for. Thread-safe.
std::vector<LapSpan> session_laps(const SessionPlan& plan);

// lap_lines of the lap at index of timed_session(plan) (empty when the session has no such lap),
// remembered: a lap asked for again is answered with the same bytes without being cut and
// written again. The answers kept are bounded by KEPT_LAP_LINES_BYTES together (the least
// recently asked for go first). Thread-safe.
inline constexpr qsizetype KEPT_LAP_LINES_BYTES = 96 * 1024 * 1024;
QByteArray session_lap_lines(const SessionPlan& plan, size_t index);

// The venue of the live replay: the demo seed's "Harrowmere Circuit" "Grand Prix" (seed.cpp).
Json live_replay_venue();

}  // namespace velmor::dev
