#pragma once
// What the chart tests share: laps of channel data, and a chart fed the way its host feeds it.
#include "support/channel_maker.h"
#include "core/channels.h"
#include "gauges/charts/chart_gauge.h"
#include "gauges/framework/dashboard_state.h"

#include <QMetaType>
#include <QSGNode>
#include <memory>
#include <string>
#include <vector>

namespace velmor::testing {

inline ChannelDataPtr chart_channel(const std::string& name, const SourceRef& lap, std::vector<double> values,
                                    double min = 0, double max = 100) {
    return velmor::testing::test_channel(name, lap, std::move(values), {.min = min, .max = max, .car = "Car"});
}

// One lap: elapsed minutes, distance in kilometres and the channels asked for, as the store
// hands them out (the same objects every time).
struct ChartLap {
    SourceRef ref;
    gauges::GaugeResults results;

    ChannelDataPtr channel(const std::string& name) const {
        for (const auto& [n, d] : results)
            if (n == name) return d;
        return nullptr;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& [n, d] : results) out.push_back(n);
        return out;
    }
    // Appends one sample to every channel and drops the oldest when more than keep.
    size_t append(double elapsed, double distance, double value, size_t keep = 6000) {
        size_t dropped = 0;
        for (const auto& [n, d] : results) {
            d->values.push_back(n == "ElapsedTime" ? elapsed : n == "Distance" ? distance : value);
            if (d->values.size() > keep) {
                d->values.pop_front();
                dropped = 1;
            }
        }
        return dropped;
    }
};

// A lap of n samples at a steady pace: km_per_min, sampled every dt minutes, channel values
// from f(i).
template <typename F>
ChartLap chart_lap(const SourceRef& ref, size_t n, double dt, double km_per_min, const std::vector<std::string>& channels,
                   F f) {
    ChartLap lap{ref, {}};
    std::vector<double> t(n), d(n);
    for (size_t i = 0; i < n; ++i) {
        t[i] = double(i) * dt;
        d[i] = t[i] * km_per_min;
    }
    lap.results.emplace_back("ElapsedTime", chart_channel("ElapsedTime", ref, t));
    lap.results.emplace_back("Distance", chart_channel("Distance", ref, d));
    for (const std::string& c : channels) {
        std::vector<double> v(n);
        for (size_t i = 0; i < n; ++i) v[i] = f(i);
        lap.results.emplace_back(c, chart_channel(c, ref, v, 0, 300));
    }
    return lap;
}

// Where a chart stands in a test: on its own, where a live sample redraws it at once, or in a
// shown window, as the application has it, where the redraw waits for the next frame.
enum class Shown { bare, in_a_window };

inline void chart_feed(gauges::BaseGauge& g, const ChartLap& lap) {
    const auto names = lap.names();
    g.lap_event({.kind = gauges::LapEventKind::results_added, .lap = lap.ref, .channels = &names, .results = &lap.results});
}

// The chart's graph's scene-graph tree, kept across frames as a window keeps it.
struct ChartFrames {
    gauges::Graph* graph;
    std::unique_ptr<QSGNode> root;
    explicit ChartFrames(gauges::Graph* g) : graph(g) {}
    uix::PlotNode* frame() {
        QSGNode* r = graph->update_nodes_for_test(root.release());
        root.reset(r);
        return gauges::Graph::plot_node(root.get());
    }
};

}  // namespace velmor::testing

Q_DECLARE_METATYPE(velmor::testing::Shown)
