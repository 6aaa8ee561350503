/*
 * Computes time gaps between laps by distance. Raw samples first become distances that never
 * decrease, then pairs of distinct distance and mean time, and two such lists give a gap series by
 * interpolating the reference at the lap's distances. That ascending order is what the searches
 * and the single walk rely on. Times are in minutes and gaps in seconds, hence the factor 60. The
 * functions ending in _into reuse the caller's vectors; the others wrap them.
 */
#include "gauges/charts/time_gap_math.h"

#include "core/mathutil.h"

#include <algorithm>
#include <cmath>

namespace velmor::gauges {

std::vector<double> relative_distances(const SampleBuffer<double>& distance, std::optional<double> base) {
    std::vector<double> out;
    relative_distances_into(distance, base, out);
    return out;
}

// Keeps the largest distance so far, so a step back or a missing sample repeats it: 5, 7, 6, 8
// becomes 0, 2, 2, 3. Samples before the first valid one stay NaN, which keeps one entry per
// sample and the indices aligned. Without a base the first valid distance serves as one.
void relative_distances_into(const SampleBuffer<double>& distance, std::optional<double> base, std::vector<double>& out) {
    out.clear();
    out.reserve(distance.size());
    double best = NAN;
    for (const auto& piece : distance.spans(0, distance.size()))
        for (const double v : piece) {
            if (v > best || (std::isnan(best) && !std::isnan(v))) best = v;
            if (!base && !std::isnan(best)) base = best;
            out.push_back(best);
        }
    if (base)
        for (double& v : out) v -= *base;
}

DistanceTimes values_by_distance(const std::vector<double>& d, const SampleBuffer<double>& elapsed,
                                 std::optional<double> base_time) {
    DistanceTimes out;
    values_by_distance_into(d, elapsed, base_time, out);
    return out;
}

// Samples at the same distance, as when the car stands still, merge into one entry with their mean
// time: distances 0, 1, 1, 2 with times 10, 11, 12, 13 and base 10 give 0, 1, 2 with 0, 1.5, 3.
// Both lists end up equally long; without a valid time both stay empty.
void values_by_distance_into(const std::vector<double>& d, const SampleBuffer<double>& elapsed,
                             std::optional<double> base_time, DistanceTimes& out) {
    out.distances.clear();
    out.times.clear();
    const size_t n = std::min(d.size(), elapsed.size());
    if (n == 0) return;
    if (!base_time)
        for (const auto& piece : elapsed.spans(0, n)) {
            for (const double t : piece)
                if (!std::isnan(t)) {
                    base_time = t;
                    break;
                }
            if (base_time) break;
        }
    if (!base_time) return;
    const double base = *base_time;
    // Reserved for one group per pair and appended: the pages written are the only ones touched.
    out.distances.reserve(n);
    out.times.reserve(n);
    double best = -INFINITY;
    double sum = 0;
    double count = 0;
    double group_d = NAN;
    const double* dp = d.data();
    size_t i = 0;
    for (const auto& piece : elapsed.spans(0, n)) {
        for (const double t : piece) {
            const double di = dp[i++];
            // Runs before the missing-distance check so that a time without a distance still
            // raises the maximum, and later times cannot fall below it.
            if (t > best) best = t;
            if (std::isnan(di) || std::isnan(t)) continue;
            if (di != group_d) {
                // A group's mean is known only when the next distance begins; the last group is
                // closed after the loop.
                if (count > 0) out.times.push_back(sum / count);
                out.distances.push_back(di);
                group_d = di;
                sum = 0;
                count = 0;
            }
            sum += best - base;
            count += 1;
        }
    }
    if (count > 0) out.times.push_back(sum / count);
}

// Outside the list the value at the nearer end is returned, not an extrapolation, and an empty
// list gives 0.
double interpolate_at(const std::vector<double>& ds, const std::vector<double>& vs, double d) {
    const size_t n = std::min(ds.size(), vs.size());
    if (n == 0) return 0;
    const size_t p = size_t(std::lower_bound(ds.begin(), ds.begin() + std::ptrdiff_t(n), d) - ds.begin());
    if (p == 0) return vs[0];
    if (p >= n) return vs[n - 1];
    if (ds[p] == ds[p - 1]) return vs[p - 1];
    return vs[p - 1] + (vs[p] - vs[p - 1]) * (d - ds[p - 1]) / (ds[p] - ds[p - 1]);
}

GapSeries gap_series(const DistanceTimes& lap, const DistanceTimes* reference) {
    GapSeries out;
    gap_series_into(lap, reference, out);
    return out;
}

void gap_series_into(const DistanceTimes& lap, const DistanceTimes* reference, GapSeries& out) {
    out.distances.assign(lap.distances.begin(), lap.distances.end());
    out.ymin = out.ymax = 0;
    if (!reference) {
        out.raw.assign(lap.distances.size(), 0.0);
        out.smoothed.assign(out.raw.begin(), out.raw.end());
        return;
    }
    out.raw.clear();
    out.raw.reserve(lap.distances.size());
    // One walk along the reference instead of a search per distance: both ascend.
    const auto& rd = reference->distances;
    const auto& rt = reference->times;
    const size_t rn = std::min(rd.size(), rt.size());
    size_t p = 0;
    // p only moves forward, which holds because the lap's distances ascend. With reference times 0
    // and 2 at distances 0 and 1, a lap time of 1.1 at 0.5 meets 1, a gap of 6 seconds behind.
    for (size_t i = 0; i < lap.distances.size(); ++i) {
        const double d = lap.distances[i];
        while (p < rn && rd[p] < d) ++p;
        double t_ref = 0;
        if (rn == 0) t_ref = 0;
        else if (p == 0) t_ref = rt[0];
        else if (p >= rn) t_ref = rt[rn - 1];
        else if (rd[p] == rd[p - 1]) t_ref = rt[p - 1];
        else t_ref = rt[p - 1] + (rt[p] - rt[p - 1]) * (d - rd[p - 1]) / (rd[p] - rd[p - 1]);
        out.raw.push_back((lap.times[i] - t_ref) * 60.0);
    }
    ema_filter_into(out.raw, TIME_GAP_FILTER_ALPHA, out.smoothed);
    if (!out.smoothed.empty()) {
        // The range comes from the smoothed gaps because those are the ones drawn; raw peaks may
        // lie outside it.
        const auto [lo, hi] = std::minmax_element(out.smoothed.begin(), out.smoothed.end());
        out.ymin = *lo;
        out.ymax = *hi;
    }
}

// Works on the unsmoothed times, so the result can differ from the curve at the same distance.
double gap_at(const DistanceTimes& lap, const DistanceTimes& reference, double d) {
    return (interpolate_at(lap.distances, lap.times, d) - interpolate_at(reference.distances, reference.times, d)) * 60.0;
}

}  // namespace velmor::gauges
