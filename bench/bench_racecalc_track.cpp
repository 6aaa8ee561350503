// Centre-line geometry and track matching over real-sized inputs: densifying a circuit outline,
// finding its corner gates, projecting a position onto the dense line, and matching traces of
// growing length against the configurations of a venue.
#include "racecalc/track/centerline.h"
#include "racecalc/track/track_matching.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

using namespace velmor;

namespace {

constexpr double PI = std::numbers::pi;

GeoPoint local(double x, double y) {
    const double k = 180 / PI / GeoPoint::EARTH_RADIUS_M;
    return GeoPoint(45.0 + y * k, -122.0 + x * k / std::cos(45.0 * PI / 180));
}

// A circuit of straights and turns of several radii, a vertex every `step` metres; `scale`
// stretches the straights. About 4.4 km of outline at scale 1.
std::vector<GeoPoint> circuit(double step, double scale = 1.0, double shift_y = 0) {
    std::vector<GeoPoint> out;
    double x = 0, y = shift_y, heading = 0;
    out.push_back(local(x, y));
    auto straight = [&](double length) {
        length *= scale;
        const int n = std::max(1, int(std::ceil(length / step)));
        const double x0 = x, y0 = y;
        for (int k = 1; k <= n; ++k) {
            x = x0 + std::cos(heading) * length * k / n;
            y = y0 + std::sin(heading) * length * k / n;
            out.push_back(local(x, y));
        }
    };
    auto turn = [&](double radius, double sweep) {  // sweep > 0 turns left
        const double side = sweep > 0 ? 1 : -1;
        const double cx = x - side * radius * std::sin(heading), cy = y + side * radius * std::cos(heading);
        const double a0 = std::atan2(y - cy, x - cx);
        const int n = std::max(1, int(std::ceil(radius * std::abs(sweep) / step)));
        for (int k = 1; k <= n; ++k) {
            const double a = a0 + sweep * k / n;
            x = cx + radius * std::cos(a);
            y = cy + radius * std::sin(a);
            out.push_back(local(x, y));
        }
        heading += sweep;
    };
    // Sweepers, an S-bend and two hairpins; the line back to the start closes the loop.
    straight(900);
    turn(60, PI / 2);
    straight(300);
    turn(40, PI / 3);
    turn(40, -PI / 3);
    straight(200);
    turn(25, PI);
    straight(500);
    turn(120, -PI / 2);
    straight(200);
    turn(80, PI);
    straight(400);
    turn(100, PI / 2);
    return out;
}

// Positions every `step` metres along an outline, 2 m to one side, `laps` times round.
std::vector<GeoPoint> trace_of(const std::vector<GeoPoint>& outline, double step, int laps) {
    std::vector<GeoPoint> out;
    const double k = PI / 180 * GeoPoint::EARTH_RADIUS_M;
    for (int lap = 0; lap < laps; ++lap) {
        for (std::size_t i = 1; i < outline.size(); ++i) {
            const GeoPoint& a = outline[i - 1];
            const GeoPoint& b = outline[i];
            const double len = a.dist_pythag(b);
            const int n = std::max(1, int(std::ceil(len / step)));
            for (int j = 0; j < n; ++j) {
                const double t = double(j) / n;
                out.emplace_back(a.latitude + t * (b.latitude - a.latitude) + 2 / k,
                                 a.longitude + t * (b.longitude - a.longitude));
            }
        }
    }
    return out;
}

void BM_densify_centerline(benchmark::State& state) {
    const auto outline = circuit(10, static_cast<double>(state.range(0)));
    std::size_t samples = 0;
    for (auto _ : state) {
        const auto dense = densify_centerline(outline, outline.front(), std::nullopt);
        samples = dense.size();
        benchmark::DoNotOptimize(dense.data());
    }
    state.counters["dense_points"] = static_cast<double>(samples);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * samples));
}
BENCHMARK(BM_densify_centerline)->ArgName("scale")->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

void BM_corner_gates(benchmark::State& state) {
    const auto outline = circuit(10);
    const auto dense = densify_centerline(outline, outline.front(), std::nullopt);
    std::size_t gates = 0;
    for (auto _ : state) {
        const auto g = generate_sector_points_corners(dense, true);
        gates = g.size();
        benchmark::DoNotOptimize(g.data());
    }
    state.counters["gates"] = static_cast<double>(gates);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * dense.size()));
}
BENCHMARK(BM_corner_gates)->Unit(benchmark::kMillisecond);

void BM_project_to_centerline(benchmark::State& state) {
    const auto outline = circuit(10);
    const auto dense = densify_centerline(outline, outline.front(), std::nullopt);
    const GeoPoint q = local(450, 7);
    for (auto _ : state) benchmark::DoNotOptimize(project_to_centerline(dense, q.latitude, q.longitude));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * dense.size()));
}
BENCHMARK(BM_project_to_centerline)->Unit(benchmark::kMicrosecond);

// A trace of `laps` laps (a point every 5 m, as a 10 Hz log at 50 m/s) against eight
// configurations of one venue.
void BM_match_track(benchmark::State& state) {
    std::vector<TrackMap> candidates;
    for (int c = 0; c < 8; ++c) {
        TrackMap t;
        t.track_id = "config" + std::to_string(c);
        t.map_points = circuit(10, 1.0 + 0.05 * c, c % 2 ? 40.0 * c : 0.0);
        candidates.push_back(std::move(t));
    }
    const auto trace = trace_of(candidates[3].map_points, 5, static_cast<int>(state.range(0)));
    std::string confidence;
    for (auto _ : state) {
        const auto r = match_track(trace, candidates);
        confidence = r.confidence;
        benchmark::DoNotOptimize(r.ranked.data());
    }
    state.SetLabel(confidence);
    state.counters["trace_points"] = static_cast<double>(trace.size());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * trace.size()));
}
BENCHMARK(BM_match_track)->ArgName("laps")->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
