#pragma once
// Which track, and which configuration of a venue, a GPS trace was driven on. Trace and
// outlines are both in absolute coordinates, so matching is a question of corridor overlap:
// coverage (how much of the outline has trace points near it), excess (how much of the trace
// is not near the outline: this separates configurations that differ by a chicane or bypass)
// and direction agreement (whether the trace runs forwards along the outline: the only measure
// that tells a clockwise from an anticlockwise layout).

#include "racecalc/geo/geo_point.h"
#include "racecalc/track/track_map.h"

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace velmor {

inline constexpr double EXCESS_PENALTY = 0.8;
inline constexpr double DIRECTION_BONUS = 0.2;
// A trace at least this fraction of the track length must cover the whole outline for "exact".
inline constexpr double FULL_COVERAGE_TRACE_RATIO = 0.6;
// A shorter trace is never "exact".
inline constexpr double MIN_EXACT_TRACE_RATIO = 0.3;
inline constexpr double MIN_EXACT_DIRECTION = 0.8;

// How well one candidate fits the trace.
struct TrackMatchScore {
    TrackMap track;
    double coverage = 0;   // share of the outline length with trace points near it, 0..1
    double excess = 0;     // share of the trace points outside the corridor, 0..1
    // Median distance of the trace points inside the corridor to the outline, metres; +inf
    // when there are none.
    double median_error_m = std::numeric_limits<double>::infinity();
    double direction_agreement = 0;  // share of forward steps along the outline, 0..1
    double score = 0;  // coverage - EXCESS_PENALTY * excess + DIRECTION_BONUS * direction
};

struct TrackMatchResult {
    static constexpr const char* EXACT = "exact";          // good enough to select by itself
    static constexpr const char* AMBIGUOUS = "ambiguous";  // plausible: the user chooses
    static constexpr const char* NONE = "none";            // nothing plausible

    std::vector<TrackMatchScore> ranked;  // best first
    std::string confidence = NONE;

    // The first of the ranked scores, or null.
    const TrackMatchScore* best() const { return ranked.empty() ? nullptr : &ranked.front(); }
};

struct TrackMatchSettings {
    double corridor_m = 30.0;  // a trace point this close to the outline is on it
    // Metres per second, parallel to the trace; with min_speed_ms, the points slower than it
    // (standing in the paddock) are dropped, and points with a null speed kept.
    std::optional<std::vector<std::optional<double>>> speeds_ms;
    std::optional<double> min_speed_ms;
    double exact_coverage = 0.95;
    double max_exact_excess = 0.1;
    double min_margin = 0.1;  // lead of the best score over the runner-up for "exact"
};

// Ranks the candidates by how well the trace (time-ordered) fits their outlines and classes the
// best one. Trace points that are not positions (GeoPoint::valid) are left out. An empty result
// (confidence "none") for fewer than 2 trace points left, no candidates, or no candidate with an
// outline of 2 or more points and a length. A corridor not above 0 raises ValueError
// "corridor_m must be positive"; speeds of another length than the trace, when a minimum speed
// is given, raise ValueError "speeds_ms must be the same length as trace".
TrackMatchResult match_track(const std::vector<GeoPoint>& trace, const std::vector<TrackMap>& candidates,
                             const TrackMatchSettings& settings = {});

}  // namespace velmor
