// The drawing kit's series: two hours of a channel at 100 Hz (720 000 samples) drawn into 1000
// pixel columns. Measured per frame: the whole update (every column decimated, the geometry
// filled), a pan by a tenth of the window (only the columns that came into view), and a live
// sample (appended at the end, the oldest dropped from the ring, the window following it).
#include "offscreen_bench_main.h"
#include "uix/kit/plot_nodes.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using velmor::SampleBuffer;
using namespace velmor::uix;

constexpr size_t KIT_SAMPLES = 720000;
constexpr double KIT_RATE = 100.0;
constexpr double KIT_WIDTH = 1000;

double bench_signal(size_t i) {
    const double t = double(i) / KIT_RATE;
    return 120 + 80 * std::sin(t / 9.0) + 15 * std::sin(t * 1.7) + (i % 97 == 0 ? 30 : 0);
}

struct BenchPlot {
    std::shared_ptr<SampleBuffer<double>> x = std::make_shared<SampleBuffer<double>>();
    std::shared_ptr<SampleBuffer<double>> y = std::make_shared<SampleBuffer<double>>();
    PlotNode node;
    PlotFrame frame;
    std::vector<PlotSeries> series;
    size_t next = 0;

    // x from a time channel, or by index.
    explicit BenchPlot(bool time_channel) {
        x->reserve(KIT_SAMPLES + 1);
        y->reserve(KIT_SAMPLES + 1);
        for (; next < KIT_SAMPLES; ++next) append_sample();
        frame.window = {QRectF(0, 0, KIT_WIDTH, 400), 0, double(KIT_SAMPLES) / KIT_RATE, 0, 250};
        if (!time_channel) frame.window.x_max = double(KIT_SAMPLES);
        for (int i = 1; i < 10; ++i) frame.grid_x.push_back(frame.window.x_max * i / 10);
        frame.grid_y = {50, 100, 150, 200};
        frame.cursor_x = frame.window.x_max / 3;
        PlotSeries s;
        s.samples.y = y;
        if (time_channel) s.samples.x = x;
        series.push_back(s);
        node.update(frame, PlotAllChanged, series);
    }
    void append_sample() {
        x->push_back(double(next) / KIT_RATE);
        y->push_back(bench_signal(next));
    }
};

void BM_KitSeriesFullUpdate(benchmark::State& state) {
    BenchPlot b(state.range(0) != 0);
    for (auto _ : state) {
        b.series[0].changes = SeriesReset;
        b.node.update(b.frame, 0, b.series);
    }
    const SeriesNode* s = b.node.series_node(0);
    if (s->drawn_columns().size() < size_t(KIT_WIDTH)) state.SkipWithError("not every column is drawn");
    state.counters["columns"] = double(s->last_runs().empty() ? 0 : s->last_runs()[0].second - s->last_runs()[0].first + 1);
    state.counters["vertices"] = double(s->geometry()->vertexCount());
}
BENCHMARK(BM_KitSeriesFullUpdate)->ArgName("time_x")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// Half the lap in view, panned by a tenth of the window and back, one pan per frame.
void BM_KitSeriesPan(benchmark::State& state) {
    BenchPlot b(true);
    const double span = b.frame.window.x_max / 2;
    b.frame.window.x_min = span / 2;
    b.frame.window.x_max = span / 2 + span;
    b.node.update(b.frame, PlotWindowChanged, b.series);
    const long long before = b.node.series_node(0)->columns_decimated();
    double shift = span / 10;
    for (auto _ : state) {
        b.frame.window.x_min += shift;
        b.frame.window.x_max += shift;
        shift = -shift;
        b.node.update(b.frame, PlotWindowChanged, b.series);
    }
    const double per_pan = double(b.node.series_node(0)->columns_decimated() - before) / double(state.iterations());
    if (per_pan > KIT_WIDTH / 10 + 2) state.SkipWithError("a pan decimated columns it kept");
    state.counters["columns_per_pan"] = per_pan;
}
BENCHMARK(BM_KitSeriesPan)->Unit(benchmark::kMicrosecond);

// A live ring of two hours: one sample in, the oldest out, the window on the newest two hours.
void BM_KitSeriesLiveSample(benchmark::State& state) {
    BenchPlot b(true);
    for (auto _ : state) {
        b.append_sample();
        ++b.next;
        b.x->pop_front();
        b.y->pop_front();
        b.frame.window.x_min = (*b.x)[0];
        b.frame.window.x_max = b.x->back();
        b.series[0].changes = SeriesAppended | SeriesDropped;
        b.node.update(b.frame, PlotWindowChanged, b.series);
    }
    const SeriesNode* s = b.node.series_node(0);
    state.counters["slots_written"] = double(s->last_vertex_slots());
}
BENCHMARK(BM_KitSeriesLiveSample)->Unit(benchmark::kMicrosecond);

}  // namespace

VELMOR_OFFSCREEN_BENCHMARK_MAIN()
