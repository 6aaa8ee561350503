// The line chart and the time gap chart on the drawing kit, fed as a page feeds them, each frame
// taken as the scene graph takes it (the graph's label layout and node update; the GL driver is
// not counted).
//
// - A chart of 4 laps x 6000 samples x 4 channels (one of them the live lap, 6000 samples
//   kept): one live sample to the redrawn chart (also with the live lap's time gone back once),
//   a pan frame and a zoom frame.
// - One recorded lap of 720 000 samples (two hours at 100 Hz): loading it into the chart (the
//   results handed over and the first frame), a pan frame; the drawn geometry's vertices are
//   reported, bounded by the width, not the samples.
// - The time gap of two such laps: the gap series recomputed as the chart does it, and both
//   laps loaded into a new chart.
#include "offscreen_bench_main.h"
#include "gauges/charts/line_chart_gauge.h"
#include "gauges/charts/time_gap_gauge.h"
#include "gauges/framework/dashboard_state.h"

#include <QSGNode>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace velmor;
using namespace velmor::gauges;

constexpr double CHART_WIDTH = 1000;
const std::vector<std::string> CHART_CHANNELS{"Speed", "RPM", "Throttle", "Brake"};

ChannelDataPtr bench_channel(const std::string& name, const SourceRef& lap, std::vector<double> values) {
    auto d = std::make_shared<ChannelData>();
    d->channel = name;
    d->source = lap;
    d->max = 300;
    d->values.assign(std::move(values));
    return d;
}

double bench_value(size_t i, size_t channel) {
    const double t = double(i) / 100.0;
    return 120 + 80 * std::sin(t / (9.0 + double(channel))) + 15 * std::sin(t * 1.7) + (i % 97 == 0 ? 30 : 0);
}

// One lap of n samples at 100 Hz and 50 m/s (time in minutes, distance in kilometres).
GaugeResults bench_lap(const SourceRef& ref, size_t n, const std::vector<std::string>& channels, double pace = 1.0) {
    GaugeResults out;
    std::vector<double> t(n), d(n);
    for (size_t i = 0; i < n; ++i) {
        t[i] = double(i) / 100.0 / 60.0;
        d[i] = double(i) / 100.0 * 0.05 * pace;
    }
    out.emplace_back("ElapsedTime", bench_channel("ElapsedTime", ref, t));
    out.emplace_back("Distance", bench_channel("Distance", ref, d));
    for (size_t c = 0; c < channels.size(); ++c) {
        std::vector<double> v(n);
        for (size_t i = 0; i < n; ++i) v[i] = bench_value(i, c);
        out.emplace_back(channels[c], bench_channel(channels[c], ref, v));
    }
    return out;
}

std::vector<std::string> bench_names(const GaugeResults& r) {
    std::vector<std::string> out;
    for (const auto& [n, d] : r) out.push_back(n);
    return out;
}

// A chart with its scene-graph tree kept across frames.
template <typename G>
struct BenchChart {
    DashboardColorSequence colors;
    G gauge;
    std::unique_ptr<QSGNode> root;

    BenchChart() {
        GaugeContext c;
        c.color_sequence = &colors;
        gauge.set_context(c);
        gauge.set_axis_labels(true);  // as the shipped look shows them
        gauge.setSize({CHART_WIDTH, 400});
    }
    void feed(const GaugeResults& lap) {
        const auto names = bench_names(lap);
        gauge.lap_event({.kind = LapEventKind::results_added, .lap = lap.front().second->source, .channels = &names,
                         .results = &lap});
    }
    void frame() { root.reset(gauge.graph()->update_nodes_for_test(root.release())); }
    // Vertices of every drawn series.
    double vertices() const {
        double n = 0;
        auto* plot = Graph::plot_node(root.get());
        for (int i = 0; i < plot->series_count(); ++i) n += plot->series_node(i)->geometry()->vertexCount();
        return n;
    }
};

void bench_append(const GaugeResults& lap, size_t i) {
    for (size_t c = 0; c < lap.size(); ++c) {
        auto& v = lap[c].second->values;
        const double x = lap[c].first == "ElapsedTime" ? double(i) / 100.0 / 60.0
                         : lap[c].first == "Distance"  ? double(i) / 100.0 * 0.05
                                                       : bench_value(i, c);
        v.push_back(x);
        v.pop_front();
    }
}

struct FourLaps {
    BenchChart<LineChartGauge> chart;
    std::vector<GaugeResults> laps;
    size_t next = 6000;

    // went_back: the live lap's time went back once, mid-window, so that it is drawn from a
    // cleaned copy of its axis.
    explicit FourLaps(bool went_back = false) {
        for (int l = 0; l < 3; ++l) laps.push_back(bench_lap(SourceRef(l + 1, 7), 6000, CHART_CHANNELS));
        laps.push_back(bench_lap(SourceRef::live(7), 6000, CHART_CHANNELS));
        for (auto& [n, d] : laps.back()) d->values.reserve(6001);
        if (went_back)
            for (auto& [n, d] : laps.back())
                if (n == "ElapsedTime") d->values[3000] = d->values[2990];
        for (const auto& l : laps) chart.feed(l);
        chart.frame();
    }
    void live_sample() {
        bench_append(laps.back(), next++);
        chart.gauge.lap_event({.kind = LapEventKind::data_appended, .lap = SourceRef::live(7), .appended = 1, .dropped = 1});
    }
};

void BM_LineChartLiveSample(benchmark::State& state) {
    FourLaps b;
    for (auto _ : state) {
        b.live_sample();
        b.chart.frame();
    }
    state.counters["series"] = double(b.chart.gauge.channel_plots().size());
}
BENCHMARK(BM_LineChartLiveSample)->Unit(benchmark::kMicrosecond);

// The same with the live lap's time gone back once: its lines follow their cleaned copy.
void BM_LineChartLiveSampleWentBack(benchmark::State& state) {
    FourLaps b(true);
    for (auto _ : state) {
        b.live_sample();
        b.chart.frame();
    }
    state.counters["series"] = double(b.chart.gauge.channel_plots().size());
}
BENCHMARK(BM_LineChartLiveSampleWentBack)->Unit(benchmark::kMicrosecond);

// A zoomed window panned by 20 pixels and back, one pan per frame.
void BM_LineChartPan(benchmark::State& state) {
    FourLaps b;
    for (int i = 0; i < 30; ++i) b.chart.gauge.wheel_notch(CHART_WIDTH / 2, true);
    b.chart.frame();
    double x = 500;
    double step = -20;
    b.chart.gauge.drag_to(x, true);
    for (auto _ : state) {
        x += step;
        if (x < 100 || x > 900) step = -step;
        b.chart.gauge.drag_to(x, false);
        b.chart.frame();
    }
}
BENCHMARK(BM_LineChartPan)->Unit(benchmark::kMicrosecond);

// A wheel notch in and one out, one per frame: every column of every series decimated again.
void BM_LineChartZoom(benchmark::State& state) {
    FourLaps b;
    bool in = true;
    for (auto _ : state) {
        b.chart.gauge.wheel_notch(CHART_WIDTH / 3, in);
        in = !in;
        b.chart.frame();
    }
}
BENCHMARK(BM_LineChartZoom)->Unit(benchmark::kMicrosecond);

constexpr size_t LONG_LAP = 720000;

void BM_LineChartLoadLongLap(benchmark::State& state) {
    const GaugeResults lap = bench_lap(SourceRef(1, 7), LONG_LAP, {"Speed"});
    double vertices = 0;
    for (auto _ : state) {
        BenchChart<LineChartGauge> chart;
        chart.feed(lap);
        chart.frame();
        vertices = chart.vertices();
    }
    state.counters["samples"] = double(LONG_LAP);
    state.counters["vertices"] = vertices;
}
BENCHMARK(BM_LineChartLoadLongLap)->Unit(benchmark::kMillisecond);

void BM_LineChartPanLongLap(benchmark::State& state) {
    const GaugeResults lap = bench_lap(SourceRef(1, 7), LONG_LAP, {"Speed"});
    BenchChart<LineChartGauge> chart;
    chart.feed(lap);
    for (int i = 0; i < 30; ++i) chart.gauge.wheel_notch(CHART_WIDTH / 2, true);
    chart.frame();
    double x = 500;
    double step = -50;
    chart.gauge.drag_to(x, true);
    for (auto _ : state) {
        x += step;
        if (x < 100 || x > 900) step = -step;
        chart.gauge.drag_to(x, false);
        chart.frame();
    }
    state.counters["vertices"] = chart.vertices();
}
BENCHMARK(BM_LineChartPanLongLap)->Unit(benchmark::kMicrosecond);

// The time gap of two long laps as the chart computes it: the second lap handed over again
// (its distances and times rebuilt, every lap's gap recomputed into the buffers the laps keep,
// the curves refilled) and the frame drawn.
void BM_TimeGapLongLaps(benchmark::State& state) {
    const GaugeResults ref = bench_lap(SourceRef(1, 7), LONG_LAP, {});
    const GaugeResults lap = bench_lap(SourceRef(2, 7), LONG_LAP, {}, 0.97);
    BenchChart<TimeGapGauge> chart;
    chart.feed(ref);
    chart.feed(lap);
    chart.frame();
    for (auto _ : state) {
        chart.feed(lap);
        chart.frame();
    }
    state.counters["samples"] = double(LONG_LAP);
    state.counters["vertices"] = chart.vertices();
}
BENCHMARK(BM_TimeGapLongLaps)->Unit(benchmark::kMillisecond);

// Both laps loaded into a new chart and drawn: every buffer of both laps new.
void BM_TimeGapLoadLongLaps(benchmark::State& state) {
    const GaugeResults ref = bench_lap(SourceRef(1, 7), LONG_LAP, {});
    const GaugeResults lap = bench_lap(SourceRef(2, 7), LONG_LAP, {}, 0.97);
    for (auto _ : state) {
        BenchChart<TimeGapGauge> chart;
        chart.feed(ref);
        chart.feed(lap);
        chart.frame();
    }
}
BENCHMARK(BM_TimeGapLoadLongLaps)->Unit(benchmark::kMillisecond);

}  // namespace

VELMOR_OFFSCREEN_BENCHMARK_MAIN()
