// The scatter plot, the histogram and the heat chart on the drawing kit, fed as a page feeds
// them, each frame taken as the scene graph takes it (the gauge's node update; the GL driver is
// not counted).
//
// - Scatter plot of 4 laps x 6000 samples (one of them the live lap): the full redraw (every
//   dot placed and written) and one live dot (one in at the end, the oldest out).
// - Histogram: one live sample (counted, the oldest taken out, the frame) on laps of 1000 to
//   720 000 samples: the same time whatever the lap's length.
// - Heat chart of 4 laps x 6000 samples x 2 channels: one live sample (the live lap's bands
//   rebuilt, only their changed columns written).
#include "offscreen_bench_main.h"
#include "gauges/charts/heat_chart_gauge.h"
#include "gauges/charts/histogram_gauge.h"
#include "gauges/charts/scatterplot_gauge.h"
#include "gauges/framework/dashboard_state.h"

#include <QSGNode>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace velmor;
using namespace velmor::gauges;

ChannelDataPtr bench_channel(const std::string& name, const SourceRef& lap, std::vector<double> values, double min,
                             double max) {
    auto d = std::make_shared<ChannelData>();
    d->channel = name;
    d->source = lap;
    d->min = min;
    d->max = max;
    d->values.assign(std::move(values));
    return d;
}

// Sample i of a channel at 100 Hz: time in minutes, distance in km, g-forces within +-2,
// speed within 0..300.
double bench_value(const std::string& channel, size_t i) {
    const double t = double(i) / 100.0;
    if (channel == "ElapsedTime") return t / 60.0;
    if (channel == "Distance") return t * 0.05;
    if (channel == "LatG") return 1.8 * std::sin(t / 7.0);
    if (channel == "LongG") return 1.5 * std::cos(t / 5.0) * std::sin(t / 13.0);
    return 150 + 120 * std::sin(t / 11.0) + 20 * std::sin(t * 1.3);
}

GaugeResults bench_lap(const SourceRef& ref, size_t n, const std::vector<std::string>& channels) {
    GaugeResults out;
    for (const std::string& c : channels) {
        std::vector<double> v(n);
        for (size_t i = 0; i < n; ++i) v[i] = bench_value(c, i);
        const bool g = c == "LatG" || c == "LongG";
        out.emplace_back(c, bench_channel(c, ref, std::move(v), g ? -2 : 0, g ? 2 : 300));
        out.back().second->values.reserve(n + 1);
    }
    return out;
}

void bench_feed(BaseGauge& gauge, const GaugeResults& lap) {
    std::vector<std::string> names;
    for (const auto& [n, d] : lap) names.push_back(n);
    gauge.lap_event({.kind = LapEventKind::results_added, .lap = lap.front().second->source, .channels = &names, .results = &lap});
}

void bench_append(const GaugeResults& lap, size_t i) {
    for (const auto& [n, d] : lap) {
        d->values.push_back(bench_value(n, i));
        d->values.pop_front();
    }
}

struct FourLapScatter {
    DashboardColorSequence colors;
    ScatterplotGauge gauge;
    std::unique_ptr<QSGNode> root;
    std::vector<GaugeResults> laps;
    size_t next = 6000;

    FourLapScatter() {
        GaugeContext c;
        c.color_sequence = &colors;
        gauge.set_context(c);
        gauge.setSize({800, 600});
        gauge.set_gauge_config(make_gauge_config({{"Gauge Type", {{"gauge", "Scatter Plot"}}},
                                                  {"X Axis", {{"channel", "LatG"}}},
                                                  {"Y Axis", {{"channel", "LongG"}}},
                                                  {"Heat", {{"channel", "Speed"}}}}));
        for (int l = 0; l < 3; ++l) laps.push_back(bench_lap(SourceRef(l + 1, 7), 6000, {"LatG", "LongG", "Speed"}));
        laps.push_back(bench_lap(SourceRef::live(7), 6000, {"LatG", "LongG", "Speed"}));
        for (const auto& l : laps) bench_feed(gauge, l);
        gauge.refresh_view();
        frame();
    }
    void frame() { root.reset(gauge.dots_item()->update_nodes_for_test(root.release())); }
};

void BM_ScatterFullRedraw(benchmark::State& state) {
    FourLapScatter b;
    for (auto _ : state) {
        b.gauge.refresh_view();
        b.frame();
    }
    double dots = 0;
    for (const auto& l : b.gauge.laps()) dots += double(l->corners.size());
    state.counters["dots"] = dots;
}
BENCHMARK(BM_ScatterFullRedraw)->Unit(benchmark::kMicrosecond);

void BM_ScatterLiveDot(benchmark::State& state) {
    FourLapScatter b;
    for (auto _ : state) {
        bench_append(b.laps.back(), b.next++);
        b.gauge.lap_event({.kind = LapEventKind::data_appended, .lap = SourceRef::live(7), .appended = 1, .dropped = 1});
        b.frame();
    }
}
BENCHMARK(BM_ScatterLiveDot)->Unit(benchmark::kMicrosecond);

// One live sample into a lap's histogram view of state.range(0) samples, and its frame.
void BM_HistogramLiveIncrement(benchmark::State& state) {
    const auto n = size_t(state.range(0));
    const GaugeResults lap = bench_lap(SourceRef::live(7), n, {"Speed"});
    auto& values = lap.front().second->values;
    // The lap's range holds every later sample.
    values[0] = -1000;
    values[1] = 1000;
    HistogramView view;
    view.channel_data = lap.front().second;
    view.setSize({400, 300});
    view.build();
    std::unique_ptr<QSGNode> root(view.update_nodes_for_test(nullptr));
    size_t next = n;
    for (auto _ : state) {
        values.push_back(bench_value("Speed", next++));
        values.pop_front();
        view.update_data(1, 1);
        root.reset(view.update_nodes_for_test(root.release()));
    }
    state.counters["recounts"] = double(view.recounts());
}
BENCHMARK(BM_HistogramLiveIncrement)->Arg(1000)->Arg(6000)->Arg(60000)->Arg(720000)->Unit(benchmark::kMicrosecond);

void BM_HeatChartLiveSample(benchmark::State& state) {
    DashboardColorSequence colors;
    HeatChartGauge gauge;
    GaugeContext c;
    c.color_sequence = &colors;
    gauge.set_context(c);
    gauge.setSize({1000, 400});
    gauge.set_gauge_config(make_gauge_config(
        {{"Gauge Type", {{"gauge", "Heat Chart"}}}, {"Channel", {{"channel", {"Speed", "RPM"}}}}}));
    std::vector<GaugeResults> laps;
    for (int l = 0; l < 3; ++l) laps.push_back(bench_lap(SourceRef(l + 1, 7), 6000, {"ElapsedTime", "Distance", "Speed", "RPM"}));
    laps.push_back(bench_lap(SourceRef::live(7), 6000, {"ElapsedTime", "Distance", "Speed", "RPM"}));
    for (const auto& l : laps) bench_feed(gauge, l);
    gauge.refresh_view();
    std::vector<std::unique_ptr<QSGNode>> roots(gauge.bands().size());
    const auto frame = [&] {
        for (size_t i = 0; i < roots.size(); ++i) roots[i].reset(gauge.bands()[i]->update_nodes_for_test(roots[i].release()));
    };
    frame();
    size_t next = 6000;
    double written = 0;
    for (auto _ : state) {
        bench_append(laps.back(), next++);
        gauge.lap_event({.kind = LapEventKind::data_appended, .lap = SourceRef::live(7), .appended = 1, .dropped = 1});
        frame();
        for (const HeatChartBand* b : gauge.bands()) written += b->last_written();
    }
    state.counters["bands"] = double(gauge.bands().size());
    state.counters["columns_written"] = benchmark::Counter(written, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_HeatChartLiveSample)->Unit(benchmark::kMicrosecond);

}  // namespace

VELMOR_OFFSCREEN_BENCHMARK_MAIN()
