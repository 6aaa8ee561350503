// The live window of the track map: one sample appended and the oldest dropped, then the
// scene-graph update of the frame (vertex slots copied into the kept geometry), per sample, for
// windows of 1000 to 24000 samples. The cost per sample stays the same whatever the window's
// length: a drawn line takes a sample into one slot of its vertex ring and cuts the oldest from
// its front, and the frame copies only the slots that changed.
// A full redraw of the same window is measured beside it, for scale.
#include "offscreen_bench_main.h"
#include "uix/track/track_map_view.h"

#include <QGuiApplication>
#include <QSGNode>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace {

using velmor::GeoPoint;
using velmor::uix::TrackMapView;

// Samples 20 m apart round a 300 m circle at 45 N: every one is kept by the thinning, and the
// laps lie on the outline, so no sample widens the bounds.
GeoPoint bench_track_sample(long long i) {
    const double r = 300.0;
    const double a = i * 20.0 / r;
    return {45.0 + r * std::sin(a) / 111132.954, -122.0 + r * std::cos(a) / (111412.84 * std::cos(45.0 * std::numbers::pi / 180))};
}

struct BenchTrackView {
    std::unique_ptr<TrackMapView> view = std::make_unique<TrackMapView>();
    QSGNode* node = nullptr;
    long long next = 0;

    explicit BenchTrackView(int window) {
        view->setSize({600, 600});
        std::vector<GeoPoint> outline;
        for (int i = 0; i < 300; ++i) outline.push_back(bench_track_sample(i));
        view->setTrackPoints(outline);
        std::vector<GeoPoint> lap;
        for (; next < window; ++next) lap.push_back(bench_track_sample(next));
        view->add_path("live", lap, {1, 1, 1, 1});
        view->add_marker("car", {1, 1, 1, 1});
        node = view->update_nodes_for_test(nullptr);
    }
    ~BenchTrackView() { delete node; }
};

void BM_TrackMapLiveSample(benchmark::State& state) {
    BenchTrackView b(static_cast<int>(state.range(0)));
    std::vector<GeoPoint> one(1);
    for (auto _ : state) {
        one[0] = bench_track_sample(b.next++);
        b.view->append_path("live", one);
        b.view->remove_points_from_path("live", 1);
        b.view->update_marker("car", one[0]);
        b.node = b.view->update_nodes_for_test(b.node);
    }
    // Every sample went into the drawn line (one slot written each), none waited for a redraw.
    if (b.view->rebuild_pending() || b.view->live_points_written() < static_cast<long long>(state.iterations()))
        state.SkipWithError("the live sample was not taken in place");
    state.SetItemsProcessed(state.iterations());
    state.counters["window"] = static_cast<double>(b.view->get_path("live")->sample_count);
}
BENCHMARK(BM_TrackMapLiveSample)->ArgName("window")->Arg(1000)->Arg(6000)->Arg(24000)->Arg(96000);

// What a sample would cost if every one redrew the whole window.
void BM_TrackMapFullRedraw(benchmark::State& state) {
    BenchTrackView b(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        b.view->redraw_track();
        b.node = b.view->update_nodes_for_test(b.node);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TrackMapFullRedraw)->ArgName("window")->Arg(1000)->Arg(6000)->Arg(24000);

}  // namespace

VELMOR_OFFSCREEN_BENCHMARK_MAIN()
