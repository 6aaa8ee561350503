/*
 * Simulates a driven session from a plan of lap times and cuts it into laps and JSON lines. A plan
 * becomes a chain of stretches (out-lap, flying laps, part of an in-lap) that is sampled into a
 * telemetry log; lap timing, the day's lap numbers and the predictive channels are then added in
 * that order, since the later steps read the earlier columns. With a usable track the laps are
 * read back from the log, otherwise they are taken from the plan. Results stay in a mutex-guarded
 * memo shared by the lookups at the end and keyed by the plan's content.
 */
#include "devservice/lap_timing.h"
#include "devservice/vehicle_channels.h"

#include "core/log.h"
#include "racecalc/track/track_map.h"

#include <QMutex>
#include <QMutexLocker>
#include <algorithm>
#include <cmath>
#include <deque>
#include <list>
#include <map>

namespace velmor::dev {

namespace {

constexpr double SAMPLE_MS = 100.0;  // 10 Hz
// Has to be a whole number: the pace swing then ends a lap at the phase it began with, and the lap
// keeps its planned time and distance.
constexpr int CORNERS = 6;           // corners a lap: slow in the bends, fast on the straights
// Has to stay below 1, or the car would stand still or drive backwards in the bends.
constexpr double PACE_SWING = 0.35;  // speed swing around the lap's mean speed
constexpr double OUT_LAP_SHARE = 0.45;  // the part of a lap driven from the pit exit to the line
constexpr double IN_LAP_SHARE = 0.4;    // the part of a lap driven after the last lap
constexpr double SLOW_PACE = 1.2;       // out-lap and in-lap against the first lap's pace
constexpr size_t KEPT_SESSIONS = 6;     // whole timed sessions kept for their lap data

}  // namespace

// The step must not be 0, so callers check for that first. A step below 1 should divide 1 evenly,
// because its inverse is rounded: 0.3 would round to thirds.
double round_step(double v, double step) {
    // A fine step rounds by its inverse, so that 25.9 comes out as the double nearest 25.9.
    if (step < 1) {
        const double inverse = std::round(1.0 / step);
        return std::round(v * inverse) / inverse;
    }
    return std::round(v / step) * step;
}

namespace {

int column(const IntermediateTelemetryObject& log, std::string_view name) { return log.get_channel_index(name); }

// A missing column (index -1) reads as 0.0, so code that must tell "absent" from "zero" checks the
// index itself.
double cell(const IntermediateTelemetryObject& log, size_t row, int col) {
    return col >= 0 ? log.data.at(row, static_cast<size_t>(col)) : 0.0;
}

// The resolution the demo's channels are answered with; 0: as they are.
double resolution(std::string_view name) {
    static const std::map<std::string_view, double> steps{
        {"Interval", 1.0},      {"Speed", 0.1},          {"RPM", 1.0},        {"Throttle", 1.0},
        {"Brake", 0.1},         {"LateralAcc", 0.01},    {"Latitude", 1e-7},  {"Longitude", 1e-7},
        {"ElapsedTime", 1e-6},  {"LapTime", 1e-6},       {"PredTime", 1e-6},  {"SectorTime", 1e-6},
        {"SessionTime", 1e-6},  {"Distance", 1e-5},      {"LapDelta", 1e-3},  {"CurrentLap", 1.0},
        {"LapCount", 1.0},      {"Sector", 1.0},         {"AccelX", 0.01},    {"AccelY", 0.01},
        {"AccelZ", 0.01},       {"Yaw", 0.1},            {"Pitch", 0.1},      {"Roll", 0.1}};
    // This table wins over the vehicle channels' own resolution when a name is in both.
    const auto it = steps.find(name);
    if (it != steps.end()) return it->second;
    for (const VehicleChannel& c : vehicle_channels())
        if (c.name == name) return c.resolution;
    return 0.0;
}

// A point along a closed outline, by the share of its length driven.
class Outline {
public:
    explicit Outline(const Json& points) {
        if (!points.is_array()) return;
        for (const Json& p : points) {
            // Malformed points are skipped, not fatal; the outline is given up when fewer than two
            // remain.
            if (p.is_array() && p.size() >= 2 && p[0].is_number() && p[1].is_number())
                points_.emplace_back(p[0].get<double>(), p[1].get<double>());
        }
        if (points_.size() < 2) {
            points_.clear();
            return;
        }
        // Repeating the first point makes the way back to the start a segment like the others.
        // cumulative_ then holds one distance for each point, starting at 0.
        points_.push_back(points_.front());  // closed
        cumulative_.push_back(0);
        for (size_t i = 1; i < points_.size(); ++i)
            cumulative_.push_back(cumulative_.back() + points_[i - 1].dist_pythag(points_[i]));
    }
    // Points that all coincide give a length of 0, which would leave nothing to drive along, so
    // they count as no outline.
    bool valid() const { return !points_.empty() && length() > 0; }
    double length() const { return cumulative_.empty() ? 0 : cumulative_.back(); }  // m
    // Needs a valid outline. Whole rounds are dropped first, so share 2.25 is the same place as
    // 0.25. With cumulative distances 0, 100 and 300, share 0.5 gives s = 150, segment k = 2 and f
    // = 50 / 200 = 0.25, a quarter of the way along that segment.
    GeoPoint at(double share) const {
        share -= std::floor(share);
        const double s = share * length();
        const auto it = std::upper_bound(cumulative_.begin(), cumulative_.end(), s);
        // Keeps k between 1 and the last point, so that both k - 1 and k exist even if rounding
        // puts s at the very end.
        const size_t k = std::min(points_.size() - 1, static_cast<size_t>(std::max<std::ptrdiff_t>(1, it - cumulative_.begin())));
        const double seg = cumulative_[k] - cumulative_[k - 1];
        const double f = seg > 0 ? (s - cumulative_[k - 1]) / seg : 0;
        const GeoPoint& a = points_[k - 1];
        const GeoPoint& b = points_[k];
        return {a.latitude + (b.latitude - a.latitude) * f, a.longitude + (b.longitude - a.longitude) * f};
    }

private:
    std::vector<GeoPoint> points_;
    std::vector<double> cumulative_;
};

// One stretch of the session: `duration` seconds from share `from` to share `to` of the
// outline; a flying lap (`lap`) swings its pace with the corners and still takes its time.
struct Stretch {
    double start = 0;  // s on the session clock
    double duration = 0;
    // Shares count on through the session instead of restarting: the first flying lap runs from 1
    // to 2, the second from 2 to 3.
    double from = 0;
    double to = 1;
    bool lap = false;
};

struct Position {
    double share = 0;  // of the outline, may exceed 1
    double speed = 0;  // m/s
    double corner = 0; // 1 on the straights, 0 in the bends
    double angle = 0;  // the corner phase
};

// Where the car is at second t and how fast. The duration must be above 0, since it is divided by;
// times outside the stretch are held at its ends.
Position drive(const Stretch& st, double t, double length_m, double phase) {
    const double x = std::clamp((t - st.start) / st.duration, 0.0, 1.0);
    const double span = st.to - st.from;
    const double mean = span * length_m / st.duration;
    Position p;
    p.angle = 2.0 * M_PI * CORNERS * (st.from + span * x) + phase;
    if (st.lap) {
        const double w = 2.0 * M_PI * CORNERS * x + phase;
        // This is the integral of the speed below, so position and speed agree. At the end of the
        // lap w has made whole turns, the two sines cancel and the full span is covered. For 1000
        // m in 50 s the mean is 20 m/s, swinging between 13 in the bends and 27 on the straights.
        p.share = st.from + span * (x + PACE_SWING * (std::sin(w) - std::sin(phase)) / (2.0 * M_PI * CORNERS));
        p.speed = mean * (1.0 + PACE_SWING * std::cos(w));
        p.corner = 0.5 + 0.5 * std::cos(w);
        p.angle = w;
    } else {
        p.share = st.from + span * x;
        p.speed = mean;
        p.corner = 0.5 + 0.5 * std::cos(p.angle);
    }
    return p;
}

// The plan's key: its numbers and the venue's track (its other fields time nothing).
std::string plan_key(const SessionPlan& plan) {
    Json key = plan.numbers_json();
    if (plan.venue.is_object())
        for (const char* field : {"track_map_array", "start_finish", "finish", "sector_points"})
            key[field] = plan.venue.value(field, Json(nullptr));
    return to_compact_json(key);
}

}  // namespace

std::optional<TrackMap> venue_track(const Json& venue) {
    if (!venue.is_object()) return std::nullopt;
    Json dict = venue;
    // An integer id becomes its decimal text, 12 turning into "12"; this happens on the copy, so
    // the caller's venue keeps its own.
    if (dict.contains("id") && dict["id"].is_number_integer()) dict["id"] = std::to_string(dict["id"].get<long long>());
    try {
        return TrackMap::from_dict(dict);
    } catch (const std::exception& e) {
        log_warning("DevService: the venue {} is no track: {}", dict.value("name", std::string()), e.what());
        return std::nullopt;
    }
}

// Walks the rows in runs of equal CurrentLap. A run is a lap being driven while its number is
// above LapCount, and it counts as finished when the row after it shows the count caught up. A lap
// cut off by the end of the log is therefore left out.
std::vector<LapSpan> finished_laps(const IntermediateTelemetryObject& log) {
    std::vector<LapSpan> laps;
    const int cl = column(log, "CurrentLap"), lc = column(log, "LapCount"), lt = column(log, "LapTime");
    const int et = column(log, "ElapsedTime"), iv = column(log, "Interval");
    const int sp = column(log, "Speed"), rpm = column(log, "RPM");
    // Channel indices are used as column numbers, so the two counts have to match before a cell is
    // read.
    if (cl < 0 || lc < 0 || lt < 0 || et < 0 || iv < 0 || log.data.columns() != log.channels.size()) return laps;
    const size_t rows = log.data.rows();
    size_t r = 0;
    while (r < rows) {
        const double lap = cell(log, r, cl);
        // The negated comparison also catches NaN. NaN equals nothing, not even itself, so the
        // search for the run's end would stop at once and r would never advance.
        if (!(lap > cell(log, r, lc))) {  // between laps, or no lap started yet
            ++r;
            continue;
        }
        size_t end = r;
        while (end < rows && cell(log, end, cl) == lap) ++end;
        // The lap finished when the count reached its number on the row after it.
        if (end < rows && cell(log, end, lc) >= lap) {
            LapSpan span;
            span.first_row = r;
            span.end_row = end;
            span.lap = static_cast<int>(lap);
            // The finished lap's time stands in the row after the lap, not in its own rows.
            span.lap_minutes = cell(log, end, lt);
            span.lap_ms = span.lap_minutes * 60000.0;
            // The line is usually crossed between two samples, so the start is reckoned back from
            // the first row: Interval 30100 ms with 0.001 min elapsed gives 30040 ms.
            span.start_ms = cell(log, r, iv) - cell(log, r, et) * 60000.0;
            Json aggregates = Json::object();
            for (const auto& [name, col] : {std::pair<const char*, int>{"Speed", sp}, {"RPM", rpm}}) {
                if (col < 0) continue;
                double lo = INFINITY, hi = -INFINITY, sum = 0;
                size_t n = 0;
                for (size_t k = r; k < end; ++k) {
                    const double v = cell(log, k, col);
                    if (!std::isfinite(v)) continue;
                    lo = std::min(lo, v), hi = std::max(hi, v), sum += v, ++n;
                }
                // A channel without one finite value gets no entry, which keeps the infinities
                // used as starting bounds out of the answer.
                if (n)
                    aggregates[name] = Json{{"min", round_step(lo, 0.1)}, {"max", round_step(hi, 0.1)},
                                            {"avg", round_step(sum / double(n), 0.1)}};
            }
            span.aggregates = std::move(aggregates);
            laps.push_back(std::move(span));
        }
        r = end;
    }
    return laps;
}

// Compares each lap with the fastest one finished before it, by distance driven. Returns false and
// leaves the log as it was when a needed channel is missing. Existing PredTime and LapDelta
// columns are reused and overwritten.
bool add_predictive_channels(IntermediateTelemetryObject& log) {
    const int et = column(log, "ElapsedTime"), di = column(log, "Distance"), lt = column(log, "LapTime");
    const int cl = column(log, "CurrentLap"), lc = column(log, "LapCount");
    if (et < 0 || di < 0 || lt < 0 || cl < 0 || lc < 0 || log.data.columns() != log.channels.size()) return false;
    for (const char* name : {"PredTime", "LapDelta"}) {
        if (column(log, name) >= 0) continue;
        // Column and channel are added together, so that a channel's index stays its column
        // number.
        log.data.append_columns(1, 0.0);
        log.channels.emplace_back(name, std::string_view(name) == "PredTime" ? "min" : "s", 0, 0, 1,
                                  std::string_view(name) == "PredTime" ? 6 : 3);
    }
    const auto pt = static_cast<size_t>(column(log, "PredTime"));
    const auto ld = static_cast<size_t>(column(log, "LapDelta"));

    // The reference: (distance, elapsed) of the fastest finished lap, and its time (minutes).
    std::vector<std::pair<double, double>> reference, current;
    double reference_time = 0;
    double previous_lap = -1, previous_count = 0;
    const size_t rows = log.data.rows();
    for (size_t r = 0; r < rows; ++r) {
        auto row = log.data.row(r);
        const double lap = row[static_cast<size_t>(cl)], count = row[static_cast<size_t>(lc)];
        const double elapsed = row[static_cast<size_t>(et)], distance = row[static_cast<size_t>(di)];
        // A rising count closes the lap gathered in current. This has to come before the clear
        // below, which would throw that lap away. The first row is left out because its count may
        // already be above 0 from earlier sessions.
        if (r > 0 && count > previous_count && !current.empty()) {
            const double finished = row[static_cast<size_t>(lt)];
            // Just a strictly faster lap replaces the reference; on a tie the earlier one stays.
            if (finished > 0 && (reference.empty() || finished < reference_time)) {
                reference = current;
                reference_time = finished;
            }
        }
        if (lap != previous_lap) current.clear();
        previous_lap = lap;
        previous_count = count;
        row[pt] = 0;
        row[ld] = 0;
        // Rows outside a lap or without finite values keep the zeros just written, as do the rows
        // of a lap driven before there is a reference.
        if (!(lap > count) || !std::isfinite(elapsed) || !std::isfinite(distance)) continue;
        current.emplace_back(distance, elapsed);
        if (reference.empty()) continue;
        // The reference's elapsed time at this distance (held at its ends).
        const auto it = std::lower_bound(reference.begin(), reference.end(), distance,
                                          [](const auto& p, double d) { return p.first < d; });
        double at = 0;
        if (it == reference.begin()) {
            at = reference.front().second;
        } else if (it == reference.end()) {
            at = reference.back().second;
        } else {
            const auto& [d1, t1] = *it;
            const auto& [d0, t0] = *(it - 1);
            // Interpolates between the two neighbours. With 0.050 min at 100 m and 0.055 min at
            // 110 m, 104 m gives 0.052 min; 0.053 elapsed is then 0.001 min behind, which makes
            // LapDelta 0.06 s and, on a 1.5 min reference, PredTime 1.501.
            at = d1 > d0 ? t0 + (t1 - t0) * (distance - d0) / (d1 - d0) : t1;
        }
        const double delta = elapsed - at;  // minutes
        row[pt] = reference_time + delta;
        row[ld] = delta * 60.0;
    }
    return true;
}

// Writes one JSON object a line for each row of the lap, rounded to the channels' resolution. A
// log without Latitude or Longitude simply gets no Position entries.
QByteArray lap_lines(const IntermediateTelemetryObject& log, const LapSpan& lap) {
    QByteArray body;
    const int iv = column(log, "Interval"), la = column(log, "Latitude"), lo = column(log, "Longitude");
    const double first = iv >= 0 && lap.first_row < log.data.rows() ? cell(log, lap.first_row, iv) : 0.0;
    std::vector<double> steps;
    for (const auto& c : log.channels) steps.push_back(resolution(c.name));
    for (size_t r = lap.first_row; r < lap.end_row && r < log.data.rows(); ++r) {
        Json values = Json::array();
        std::optional<double> latitude, longitude;
        for (size_t c = 0; c < log.channels.size(); ++c) {
            const std::string& name = log.channels[c].name;
            if (name == "Utc") continue;
            double v = log.data.at(r, c);
            // Interval restarts at 0 with the lap; this is done before rounding, so the difference
            // is what gets rounded.
            if (static_cast<int>(c) == iv) v -= first;
            // JSON has no NaN or infinity, so such a value is left out and the rest of the row
            // still goes out.
            if (!std::isfinite(v)) continue;
            if (steps[c] > 0) v = round_step(v, steps[c]);
            values.push_back(Json{{"name", name}, {"value", v}});
            if (static_cast<int>(c) == la) latitude = v;
            if (static_cast<int>(c) == lo) longitude = v;
        }
        if (latitude && longitude)
            values.push_back(Json{{"name", "Position"}, {"latitude", *latitude}, {"longitude", *longitude}});
        body += QByteArray::fromStdString(to_compact_json(Json{{"values", values}}));
        body += '\n';
    }
    return body;
}

Json SessionPlan::numbers_json() const {
    return Json{{"lap_seconds", lap_seconds}, {"phase", phase}, {"max_rpm", max_rpm}, {"laps_before", laps_before}};
}

Json SessionPlan::to_json() const {
    Json j = numbers_json();
    j["venue"] = venue;
    return j;
}

// Tolerant of gaps: a value that is no object gives a default plan, which has no laps and so times
// to an empty session, and entries of lap_seconds that are not numbers are dropped.
SessionPlan SessionPlan::from_json(const Json& j) {
    SessionPlan plan;
    if (!j.is_object()) return plan;
    plan.venue = j.value("venue", Json(nullptr));
    if (j.contains("lap_seconds") && j["lap_seconds"].is_array())
        for (const Json& s : j["lap_seconds"])
            if (s.is_number()) plan.lap_seconds.push_back(s.get<double>());
    plan.phase = j.value("phase", 0.0);
    plan.max_rpm = j.value("max_rpm", 7400.0);
    plan.laps_before = j.value("laps_before", 0);
    return plan;
}

TimedSession time_session(const SessionPlan& plan) {
    TimedSession session;
    // The out-lap's pace comes from the first lap, so there must be one.
    if (plan.lap_seconds.empty()) return session;
    const Outline outline(plan.venue.is_object() ? plan.venue.value("track_map_array", Json(nullptr)) : Json(nullptr));
    const std::optional<TrackMap> track = outline.valid() ? venue_track(plan.venue) : std::nullopt;
    // Without an outline a nominal 1000 m lap still gives speeds: 50 s makes a mean of 20 m/s.
    const double length_m = outline.valid() ? outline.length() : 1000.0;

    // The stretches: out of the pits to the line, the laps, part of the in-lap.
    std::vector<Stretch> stretches;
    // With laps of 100 and 98 s, slow is 120 s: the out-lap takes 54 s from share 0.55 to 1, the
    // laps start at 54 and 154 s, and the in-lap runs from 252 s for 48 s, from share 3 to 3.4.
    const double slow = plan.lap_seconds.front() * SLOW_PACE;
    double t = 0;
    stretches.push_back({t, slow * OUT_LAP_SHARE, 1.0 - OUT_LAP_SHARE, 1.0, false});
    t += stretches.back().duration;
    std::vector<double> planned_starts;
    for (size_t i = 0; i < plan.lap_seconds.size(); ++i) {
        planned_starts.push_back(t);
        stretches.push_back({t, plan.lap_seconds[i], 1.0 + double(i), 2.0 + double(i), true});
        t += plan.lap_seconds[i];
    }
    // The end of the last lap is stored as one more start, so that lap i can be closed with entry
    // i + 1.
    planned_starts.push_back(t);
    const double laps_done = 1.0 + double(plan.lap_seconds.size());
    stretches.push_back({t, slow * IN_LAP_SHARE, laps_done, laps_done + IN_LAP_SHARE, false});
    t += stretches.back().duration;

    IntermediateTelemetryObject& log = session.log;
    // The rows are filled by number below: these six are columns 0 to 5 and the coordinates, if
    // present, 6 and 7. A new channel must not be put in between.
    for (const char* name : {"Interval", "Speed", "RPM", "Throttle", "Brake", "LateralAcc"}) log.channels.emplace_back(name);
    if (track) {
        log.channels.emplace_back("Latitude", "deg");
        log.channels.emplace_back("Longitude", "deg");
    }
    // The inertial unit: accelerations in g (x forwards, y sideways, z up with gravity) and
    // rotation rates in degrees a second.
    const size_t imu = log.channels.size();
    for (const char* name : {"AccelX", "AccelY", "AccelZ"}) log.channels.emplace_back(name, "G");
    for (const char* name : {"Yaw", "Pitch", "Roll"}) log.channels.emplace_back(name, "deg/s");
    const size_t vehicle = log.channels.size();
    // These have to be the last channels at this point, because the vehicle model is handed the
    // tail of the row as one span.
    for (const VehicleChannel& c : vehicle_channels()) log.channels.emplace_back(c.name, c.unit);
    VehicleModel car;
    log.channels[0].unit = "ms";
    log.channels[1].unit = "km/h";
    log.data.reset(log.channels.size());
    const auto samples = static_cast<size_t>(std::floor(t * 1000.0 / SAMPLE_MS));
    log.data.reserve_rows(samples + 1);
    size_t stretch = 0;
    double last_speed = 0, last_ax = 0, last_ay = 0;
    for (size_t k = 0; k <= samples; ++k) {
        const double ts = double(k) * SAMPLE_MS / 1000.0;
        while (stretch + 1 < stretches.size() && ts >= stretches[stretch + 1].start) ++stretch;
        // The stretches lie in time order, so the index just moves forward; a sample exactly on a
        // boundary belongs to the later stretch.
        const Position p = drive(stretches[stretch], ts, length_m, plan.phase);
        // Runs ahead of the corner phase by 0.6 rad, so its peak falls while the car is slowing
        // down. Above 0.7 the throttle closes and the brake rises from 0 to 95: at 0.85 it is
        // 47.5.
        const double braking = std::max(0.0, std::sin(p.angle + 0.6)) * (stretches[stretch].lap ? 1.0 : 0.0);
        auto row = log.data.append_row(0.0);
        row[0] = double(k) * SAMPLE_MS;
        row[1] = p.speed * 3.6;
        // Between 43 and 93 percent of max_rpm, so 3182 to 6882 for 7400.
        row[2] = std::round(plan.max_rpm * (0.43 + 0.5 * p.corner));
        row[3] = std::round(braking > 0.7 ? 0.0 : 100.0 * (0.35 + 0.65 * p.corner));
        row[4] = braking > 0.7 ? 95.0 * (braking - 0.7) / 0.3 : 0.0;
        row[5] = 1.6 * std::sin(p.angle + 1.3) * (1.0 - p.corner);
        if (track) {
            const GeoPoint g = outline.at(p.share);
            row[6] = g.latitude;
            row[7] = g.longitude;
        }
        const double dt = SAMPLE_MS / 1000.0, g = 9.81;
        // The first row has no row before it, and last_speed = 0 would look like a violent start.
        // The clamp also tames the speed jump where one stretch meets the next.
        const double ax = k == 0 ? 0.0 : std::clamp((p.speed - last_speed) / dt / g, -1.6, 1.2);
        const double ay = row[5];
        row[imu] = ax;
        row[imu + 1] = ay;
        row[imu + 2] = 1.0 + 0.03 * std::sin(ts * 9.1) + 0.02 * std::sin(ts * 23.7);
        // Sideways acceleration over speed is the turn rate in rad/s, then turned into degrees:
        // 0.5 g at 20 m/s gives about 14. The floor of 8 m/s keeps a slow car from seeming to
        // spin.
        row[imu + 3] = ay * g / std::max(p.speed, 8.0) * 180.0 / M_PI;                       // yaw: the bend's turn rate
        row[imu + 4] = k == 0 ? 0.0 : std::clamp(-3.0 * (ax - last_ax) / dt, -15.0, 15.0);  // nose dips on the brakes
        row[imu + 5] = k == 0 ? 0.0 : std::clamp(4.0 * (ay - last_ay) / dt, -20.0, 20.0);   // body rolls into the bend
        car.sample(ts, row[1], row[3], row[4], row[5], std::clamp(row[2] / plan.max_rpm, 0.0, 1.0),
                   std::span<double>(&row[vehicle], vehicle_channels().size()));
        last_speed = p.speed;
        last_ax = ax;
        last_ay = ay;
    }

    BaseTelemetryConverter::apply_laptiming(log, track ? &*track : nullptr);
    // The day's lap numbers: the laps of the sessions before count on.
    if (plan.laps_before > 0) {
        const auto cl = static_cast<size_t>(column(log, "CurrentLap"));
        const auto lc = static_cast<size_t>(column(log, "LapCount"));
        for (size_t r = 0; r < log.data.rows(); ++r) {
            auto row = log.data.row(r);
            // Both columns move by the same amount, so "CurrentLap above LapCount" still tells a
            // lap being driven. With 12 laps before, the first lap here is number 13.
            row[cl] += plan.laps_before;
            row[lc] += plan.laps_before;
        }
    }
    add_predictive_channels(log);
    for (double start : planned_starts) session.planned_start_ms.push_back(start * 1000.0);

    if (track) {
        session.laps = finished_laps(log);
    } else {
        // Nothing to time against: the laps as planned.
        for (size_t i = 0; i < plan.lap_seconds.size(); ++i) {
            LapSpan span;
            // The first sample at or after the start: 54.03 s gives row 541. The end is worked out
            // the same way from the next start, so neighbouring laps neither overlap nor leave a
            // gap.
            span.first_row = static_cast<size_t>(std::ceil(planned_starts[i] * 1000.0 / SAMPLE_MS));
            span.end_row = std::min(log.data.rows(), static_cast<size_t>(std::ceil(planned_starts[i + 1] * 1000.0 / SAMPLE_MS)));
            span.lap = plan.laps_before + int(i) + 1;
            span.start_ms = planned_starts[i] * 1000.0;
            span.lap_ms = plan.lap_seconds[i] * 1000.0;
            span.lap_minutes = plan.lap_seconds[i] / 60.0;
            session.laps.push_back(std::move(span));
        }
    }
    return session;
}

namespace {

struct SessionMemo {
    QMutex mutex;
    // Outlives the whole sessions in kept, so lap lists can still be answered after their session
    // was dropped.
    std::map<std::string, std::vector<LapSpan>> laps;
    std::deque<std::pair<std::string, std::shared_ptr<const TimedSession>>> kept;
    // The lap answers written, most recently asked for last, and their bytes together.
    std::list<std::pair<std::pair<std::string, size_t>, QByteArray>> lines;
    // Must equal the sum of the sizes in lines; change it together with the list.
    qsizetype lines_bytes = 0;
};

SessionMemo& memo() {
    static SessionMemo m;
    return m;
}

}  // namespace

// The lock is not held while a session is timed, so other plans are not kept waiting; two threads
// may then time the same plan, with equal results. The shared pointer keeps a session alive for
// its holder after it leaves the memo.
std::shared_ptr<const TimedSession> timed_session(const SessionPlan& plan) {
    const std::string key = plan_key(plan);
    SessionMemo& m = memo();
    {
        QMutexLocker lock(&m.mutex);
        for (const auto& [k, s] : m.kept)
            if (k == key) return s;
    }
    auto session = std::make_shared<const TimedSession>(time_session(plan));
    QMutexLocker lock(&m.mutex);
    m.laps.emplace(key, session->laps);
    // The oldest entry is dropped first, and a hit does not renew its place.
    m.kept.emplace_back(key, session);
    while (m.kept.size() > KEPT_SESSIONS) m.kept.pop_front();
    return session;
}

QByteArray session_lap_lines(const SessionPlan& plan, size_t index) {
    std::pair<std::string, size_t> key{plan_key(plan), index};
    SessionMemo& m = memo();
    {
        QMutexLocker lock(&m.mutex);
        const auto it = std::find_if(m.lines.begin(), m.lines.end(), [&](const auto& e) { return e.first == key; });
        if (it != m.lines.end()) {
            // Moves the entry to the recently used end without copying it; splice leaves the
            // iterator valid, so it can still be read afterwards.
            m.lines.splice(m.lines.end(), m.lines, it);
            return it->second;
        }
    }
    // Called with the mutex released, because timed_session locks the same one and would otherwise
    // deadlock.
    const auto session = timed_session(plan);
    if (index >= session->laps.size()) return {};
    const QByteArray body = lap_lines(session->log, session->laps[index]);
    QMutexLocker lock(&m.mutex);
    // Looked up again, since another thread may have written the same lap while the lock was open;
    // a second entry would count its bytes twice.
    const bool known = std::any_of(m.lines.begin(), m.lines.end(), [&](const auto& e) { return e.first == key; });
    // A body above the whole limit is returned but not kept, as making room for it would empty the
    // list.
    if (!known && body.size() <= KEPT_LAP_LINES_BYTES) {
        m.lines.emplace_back(std::move(key), body);
        m.lines_bytes += body.size();
        while (m.lines_bytes > KEPT_LAP_LINES_BYTES) {
            m.lines_bytes -= m.lines.front().second.size();
            m.lines.pop_front();
        }
    }
    return body;
}

// Answers from the remembered spans when it can, which spares timing the session again; a plan not
// seen before is timed in full and remembered on the way.
std::vector<LapSpan> session_laps(const SessionPlan& plan) {
    const std::string key = plan_key(plan);
    {
        SessionMemo& m = memo();
        QMutexLocker lock(&m.mutex);
        const auto it = m.laps.find(key);
        if (it != m.laps.end()) return it->second;
    }
    return timed_session(plan)->laps;
}

}  // namespace velmor::dev
