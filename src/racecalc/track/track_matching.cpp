#include "racecalc/track/track_matching.h"

#include "core/errors.h"
#include "core/mathutil.h"
#include "racecalc/track/centerline.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace velmor {
namespace {

// A step along the outline longer than this is a jump (a gap in the trace, or a crossing onto
// another part of the outline), not a direction.
constexpr double MAX_DIRECTION_STEP_M = 200.0;
// Grid cells are never smaller than this: a finer grid finds the same segments at more cost.
constexpr double MIN_CELL_M = 1.0;

using Xy = LocalProjection::Xy;

// The median error of a set of distances; no distance at all is as bad as it gets.
double median_or_inf(std::vector<double> v) {
    return v.empty() ? std::numeric_limits<double>::infinity() : median(std::move(v));
}

struct Segment {
    Xy a;
    double dx = 0, dy = 0;
    double length = 0;
    double arc_start = 0;  // outline arc length at a
};

// Square cells over the projected outline. A segment is entered in every cell within two cells
// of a walk along it in steps of at most one cell, which holds every cell whose points may lie
// within one cell side of the segment: a segment within the corridor of a point (corridor <=
// cell side) is found in the point's own cell. Cell lists keep the segments in outline order.
class SegmentIndex {
public:
    SegmentIndex(const std::vector<Segment>& segments, double cell) : cell_(cell) {
        for (std::size_t i = 0; i < segments.size(); ++i) enter(static_cast<std::uint32_t>(i), segments[i]);
    }

    const std::vector<std::uint32_t>* lookup(const Xy& p) const {
        const auto it = cells_.find(key(cell_of(p.x), cell_of(p.y)));
        return it == cells_.end() ? nullptr : &it->second;
    }

private:
    static constexpr double MAX_CELL_INDEX = 2.0e9;

    long long cell_of(double v) const {
        double c = std::floor(v / cell_);
        if (!(c >= -MAX_CELL_INDEX)) c = -MAX_CELL_INDEX;
        if (!(c <= MAX_CELL_INDEX)) c = MAX_CELL_INDEX;
        return static_cast<long long>(c);
    }
    static std::uint64_t key(long long cx, long long cy) {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(cx)) << 32) |
               static_cast<std::uint32_t>(cy);
    }

    void enter(std::uint32_t index, const Segment& seg) {
        const auto steps = static_cast<long long>(std::ceil(seg.length / cell_));
        for (long long k = 0; k <= steps; ++k) {
            const double t = steps == 0 ? 0.0 : static_cast<double>(k) / static_cast<double>(steps);
            const long long cx = cell_of(seg.a.x + t * seg.dx);
            const long long cy = cell_of(seg.a.y + t * seg.dy);
            for (long long ix = cx - 2; ix <= cx + 2; ++ix) {
                for (long long iy = cy - 2; iy <= cy + 2; ++iy) {
                    auto& list = cells_[key(ix, iy)];
                    if (list.empty() || list.back() != index) list.push_back(index);
                }
            }
        }
    }

    double cell_;
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> cells_;
};

// Distance from p to the segment (foot clamped to it; a segment of length 0 counts from its
// start) and the foot's fraction along it.
struct Foot {
    double distance;
    double t;
};
Foot foot_on(const Segment& seg, const Xy& p) {
    const double px = p.x - seg.a.x, py = p.y - seg.a.y;
    const double len2 = seg.dx * seg.dx + seg.dy * seg.dy;
    if (len2 == 0) return {std::hypot(px, py), 0.0};
    const double t = std::clamp((px * seg.dx + py * seg.dy) / len2, 0.0, 1.0);
    return {std::hypot(px - t * seg.dx, py - t * seg.dy), t};
}

std::vector<Segment> outline_segments(const std::vector<GeoPoint>& outline, const LocalProjection& proj) {
    std::vector<Segment> segments;
    if (outline.size() < 2) return segments;
    segments.reserve(outline.size() - 1);
    Xy prev = proj.to_local(outline.front());
    double arc = 0;
    for (std::size_t i = 1; i < outline.size(); ++i) {
        const Xy next = proj.to_local(outline[i]);
        Segment seg;
        seg.a = prev;
        seg.dx = next.x - prev.x;
        seg.dy = next.y - prev.y;
        seg.length = std::hypot(seg.dx, seg.dy);
        seg.arc_start = arc;
        arc += seg.length;
        segments.push_back(seg);
        prev = next;
    }
    return segments;
}

double polyline_length(const std::vector<Segment>& segments) {
    double total = 0;
    for (const auto& seg : segments) total += seg.length;
    return total;
}

std::optional<TrackMatchScore> score_candidate(const TrackMap& candidate, const std::vector<Xy>& trace,
                                               const LocalProjection& proj, double corridor) {
    const std::vector<Segment> segments = outline_segments(candidate.map_points, proj);
    if (segments.empty()) return std::nullopt;
    const double length = polyline_length(segments);
    if (!(length > 0) || !std::isfinite(length)) return std::nullopt;

    const SegmentIndex index(segments, std::max(corridor, MIN_CELL_M));
    std::vector<bool> covered(segments.size(), false);
    std::vector<double> distances;
    std::vector<std::optional<double>> arcs;
    arcs.reserve(trace.size());
    std::size_t outside = 0;
    for (const Xy& p : trace) {
        const auto* near = index.lookup(p);
        std::size_t best = segments.size();
        Foot best_foot{std::numeric_limits<double>::infinity(), 0.0};
        if (near) {
            for (const std::uint32_t i : *near) {
                const Foot f = foot_on(segments[i], p);
                if (f.distance < best_foot.distance) {
                    best_foot = f;
                    best = i;
                }
            }
        }
        if (best < segments.size() && best_foot.distance <= corridor) {
            covered[best] = true;
            distances.push_back(best_foot.distance);
            arcs.emplace_back(segments[best].arc_start + best_foot.t * segments[best].length);
        } else {
            ++outside;
            arcs.emplace_back(std::nullopt);
        }
    }

    TrackMatchScore score;
    score.track = candidate;
    score.excess = static_cast<double>(outside) / static_cast<double>(trace.size());
    double covered_length = 0;
    for (std::size_t i = 0; i < segments.size(); ++i)
        if (covered[i]) covered_length += segments[i].length;
    score.coverage = covered_length / length;
    score.median_error_m = median_or_inf(std::move(distances));

    // Signed shortest steps along the outline, taken as a closed loop; a point outside the
    // corridor breaks the chain.
    const double half = length / 2;
    std::size_t forward = 0, counted = 0;
    bool chained = false;
    double prev = 0;
    for (const auto& arc : arcs) {
        if (!arc) {
            chained = false;
            continue;
        }
        if (chained) {
            const double delta = pmod(*arc - prev + half, length) - half;
            const double step = std::abs(delta);
            if (step > 0 && step <= MAX_DIRECTION_STEP_M) {
                ++counted;
                if (delta > 0) ++forward;
            }
        }
        prev = *arc;
        chained = true;
    }
    score.direction_agreement = counted ? static_cast<double>(forward) / static_cast<double>(counted) : 0.0;
    score.score = score.coverage - EXCESS_PENALTY * score.excess + DIRECTION_BONUS * score.direction_agreement;
    return score;
}

std::string confidence_of(const TrackMatchScore& best, const TrackMatchScore* runner_up, double trace_length,
                          const TrackMatchSettings& settings) {
    const auto& outline = best.track.map_points;
    const double track_length = polyline_length(outline_segments(outline, LocalProjection(outline)));
    const double ratio = track_length > 0 ? trace_length / track_length : 0.0;
    const double required = ratio >= FULL_COVERAGE_TRACE_RATIO
                                ? settings.exact_coverage
                                : settings.exact_coverage * ratio / FULL_COVERAGE_TRACE_RATIO;
    const bool clear_lead = !runner_up || best.score - runner_up->score >= settings.min_margin;
    if (ratio >= MIN_EXACT_TRACE_RATIO && best.coverage >= required && best.excess <= settings.max_exact_excess &&
        best.direction_agreement >= MIN_EXACT_DIRECTION && clear_lead)
        return TrackMatchResult::EXACT;
    if (best.coverage >= FULL_COVERAGE_TRACE_RATIO * std::min(1.0, ratio / FULL_COVERAGE_TRACE_RATIO))
        return TrackMatchResult::AMBIGUOUS;
    return TrackMatchResult::NONE;
}

}  // namespace

TrackMatchResult match_track(const std::vector<GeoPoint>& trace, const std::vector<TrackMap>& candidates,
                             const TrackMatchSettings& settings) {
    if (!(settings.corridor_m > 0)) throw ValueError("corridor_m must be positive");
    const bool filter_speed = settings.speeds_ms && settings.min_speed_ms;
    if (filter_speed && settings.speeds_ms->size() != trace.size())
        throw ValueError("speeds_ms must be the same length as trace");

    // Positions only: a sample without a fix would drag the projection and the trace length
    // anywhere on earth.
    std::vector<GeoPoint> kept;
    kept.reserve(trace.size());
    for (std::size_t i = 0; i < trace.size(); ++i) {
        if (!trace[i].valid()) continue;
        if (filter_speed) {
            const auto& speed = (*settings.speeds_ms)[i];
            if (speed && !(*speed >= *settings.min_speed_ms)) continue;
        }
        kept.push_back(trace[i]);
    }

    TrackMatchResult result;
    if (kept.size() < 2 || candidates.empty()) return result;

    const LocalProjection proj(kept);
    std::vector<Xy> xy;
    xy.reserve(kept.size());
    double trace_length = 0;
    for (const auto& p : kept) {
        const Xy q = proj.to_local(p);
        if (!xy.empty()) trace_length += std::hypot(q.x - xy.back().x, q.y - xy.back().y);
        xy.push_back(q);
    }

    for (const auto& candidate : candidates) {
        if (auto score = score_candidate(candidate, xy, proj, settings.corridor_m))
            result.ranked.push_back(std::move(*score));
    }
    if (result.ranked.empty()) return result;
    std::stable_sort(result.ranked.begin(), result.ranked.end(),
                     [](const TrackMatchScore& a, const TrackMatchScore& b) { return a.score > b.score; });
    result.confidence = confidence_of(result.ranked.front(), result.ranked.size() > 1 ? &result.ranked[1] : nullptr,
                                      trace_length, settings);
    return result;
}

}  // namespace velmor
