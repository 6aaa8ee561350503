#pragma once
// The time gap between laps by distance: how many seconds a lap is behind (positive) or ahead
// (negative) of a reference lap at the same distance since the lap's start, from each lap's
// distance and elapsed-time samples, interpolated on the reference and smoothed.

#include "core/sample_buffer.h"

#include <optional>
#include <vector>

namespace velmor::gauges {

// The smoothing of the gap curves (the filter's alpha: a mean over the first 20 values, then a
// twentieth of the way to each new one).
inline constexpr double TIME_GAP_FILTER_ALPHA = 0.05;

// The distances since the lap's start: a running maximum (a sample below an earlier one, or a
// missing one, takes the largest so far) less the base (the first sample when none is given).
// Leading missing samples stay missing.
std::vector<double> relative_distances(const SampleBuffer<double>& distance, std::optional<double> base = std::nullopt);
void relative_distances_into(const SampleBuffer<double>& distance, std::optional<double> base, std::vector<double>& out);

// A lap's mean elapsed time (minutes since its start) at each distinct relative distance, in
// ascending distance. Times are a running maximum less the base (the first sample when none);
// pairs with a missing distance or time are left out.
struct DistanceTimes {
    std::vector<double> distances;
    std::vector<double> times;
    bool operator==(const DistanceTimes&) const = default;
};
DistanceTimes values_by_distance(const std::vector<double>& relative_distance, const SampleBuffer<double>& elapsed,
                                 std::optional<double> base_time = std::nullopt);
// The same into out, whose storage is reused (a live lap recomputed every frame allocates nothing).
void values_by_distance_into(const std::vector<double>& relative_distance, const SampleBuffer<double>& elapsed,
                             std::optional<double> base_time, DistanceTimes& out);

// The value at d over ascending distances: the first value before them, the last one after,
// linear in between (equal distances give the earlier value); 0 without distances.
double interpolate_at(const std::vector<double>& distances, const std::vector<double>& values, double d);

// The gap curve of a lap against the reference: at each of the lap's distances, (its time - the
// reference's time there) in seconds, raw and smoothed, with the smoothed range. Without a
// reference (the lap is the reference) every gap is 0.
struct GapSeries {
    std::vector<double> distances;
    std::vector<double> raw;
    std::vector<double> smoothed;
    double ymin = 0;
    double ymax = 0;
};
GapSeries gap_series(const DistanceTimes& lap, const DistanceTimes* reference);
void gap_series_into(const DistanceTimes& lap, const DistanceTimes* reference, GapSeries& out);

// The gap in seconds at distance d, both times interpolated.
double gap_at(const DistanceTimes& lap, const DistanceTimes& reference, double d);

}  // namespace velmor::gauges
