// The vehicle gauges with their looks in a window, each step measured as one live sample or
// cursor move to the redrawn gauge: our code's CPU time on this thread for the hand-over, the
// polish and the scene-graph sync (updatePaintNode), between the window's frame signals on the
// basic render loop; the GL driver's rasterising after the sync is not counted.
//
// - Overview: one live lap with the 32 channels of the demo car's defaults and more (4 zones a
//   tyre, pressures, brakes, eight sensors), 6000 samples kept; a sample appended to every
//   channel, the oldest dropped, and the cursor moved to the newest. Budget 100 us.
// - Thermal image: a recorded lap of a 32 x 24 picture packed 6 pixels a channel (128 channels,
//   1000 samples, every frame prepared when the view was built); the cursor moved to the next
//   sample and the frame copied into the view's one texture. Budget 100 us.
//
// Each prints the average, the 99th percentile and the worst. Needs an OpenGL platform:
//   xvfb-run -a env QT_QPA_PLATFORM=xcb build/bin/bench_dashboard_vehicle_gauges
#include "core/channels.h"
#include "core/resources.h"
#include "dashboard/dashboard_plugins.h"
#include "gauges/framework/dashboard_state.h"
#include "gauges/framework/gauge_factory.h"
#include "gauges/overview/overview_prefs.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

using namespace velmor;
using namespace velmor::gauges;

namespace {

constexpr size_t VEHICLE_SAMPLES = 6000;
constexpr size_t THERMAL_SAMPLES = 1000;

double vehicle_cpu_s() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

ChannelDataPtr vehicle_channel(const std::string& name, const SourceRef& lap, std::vector<double> values) {
    auto d = std::make_shared<ChannelData>();
    d->channel = name;
    d->units = "C";
    d->source = lap;
    d->values.assign(std::move(values));
    return d;
}

// A value of channel c at sample i that wanders through the colours and alert levels.
// A value of channel c at sample i: every sample a new number, the colours and alert levels
// passed through over a minute at 10 Hz, as a car's temperatures and pressures change.
double vehicle_value(size_t c, size_t i) { return 120 + 110 * std::sin(double(i) / (95.0 + double(c)) + double(c)) + 0.3 * double(i % 7); }

struct VehicleWindow {
    QQmlEngine engine;
    QQuickWindow window;
    DashboardState state;
    DashboardColorSequence colors;
    BaseGauge* gauge = nullptr;
    double animated = 0, synchronizing = 0, synchronized = 0;
    bool swapped = false;

    VehicleWindow(const std::string& type, const Json& config) {
        engine.addImportPath(QStringLiteral("qrc:/"));
        window.resize(800, 600);
        gauge = gauge_factory_create(type, {.engine = &engine, .dashboard_state = &state, .color_sequence = &colors},
                                     window.contentItem());
        if (!gauge) qFatal("bench_dashboard_vehicle_gauges: the look of %s cannot be built", type.c_str());
        gauge->setSize({800, 600});
        gauge->set_gauge_config(make_gauge_config(config));
        QObject::connect(&window, &QQuickWindow::afterAnimating, &window, [this] { animated = vehicle_cpu_s(); },
                         Qt::DirectConnection);
        QObject::connect(&window, &QQuickWindow::beforeSynchronizing, &window, [this] { synchronizing = vehicle_cpu_s(); },
                         Qt::DirectConnection);
        QObject::connect(&window, &QQuickWindow::afterSynchronizing, &window, [this] { synchronized = vehicle_cpu_s(); },
                         Qt::DirectConnection);
        QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [this] { swapped = true; }, Qt::DirectConnection);
        window.show();
    }
    void feed(const GaugeResults& results) {
        std::vector<std::string> names;
        for (const auto& [n, d] : results) names.push_back(n);
        gauge->add_results(names, results);
        // The refresh trigger builds the panels or views, then a few frames settle the looks.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 600) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        for (int i = 0; i < 10; ++i) frame();
    }
    void frame() {
        swapped = false;
        window.requestUpdate();
        QElapsedTimer guard;
        guard.start();
        while (!swapped && guard.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // One step: what hand_over does, then the frame; our CPU seconds.
    double step(const std::function<void()>& hand_over) {
        const double t0 = vehicle_cpu_s();
        hand_over();
        const double handed = vehicle_cpu_s() - t0;
        frame();
        return handed + (synchronizing - animated) + (synchronized - synchronizing);
    }
};

void vehicle_report(benchmark::State& state, const char* what, std::vector<double>& samples) {
    if (samples.empty()) return;
    double sum = 0;
    for (double s : samples) sum += s;
    std::sort(samples.begin(), samples.end());
    const size_t p99_at = std::min(samples.size() - 1, size_t(std::ceil(0.99 * double(samples.size()))) - 1);
    const double avg = sum / double(samples.size());
    state.counters["avg_us"] = avg * 1e6;
    state.counters["p99_us"] = samples[p99_at] * 1e6;
    state.counters["worst_us"] = samples.back() * 1e6;
    std::printf("%s: %zu steps, CPU in our code: average %.1f us, 99th percentile %.1f us, worst %.1f us\n", what,
                samples.size(), avg * 1e6, samples[p99_at] * 1e6, samples.back() * 1e6);
    std::fflush(stdout);
}

// The overview of one live lap, and one sample through it.
struct OverviewLive {
    const Json config;
    VehicleWindow w;
    const SourceRef live = SourceRef::live(1);
    GaugeResults lap;
    size_t next = VEHICLE_SAMPLES;

    static Json make_config() {
        const Json prefs{{"brake_temp_lf_en", "1"}, {"brake_temp_rf_en", "1"}, {"brake_temp_lr_en", "1"},
                         {"brake_temp_rr_en", "1"}, {"coolant_press_en", "1"}, {"trans_temp_en", "1"},
                         {"diff_temp_en", "1"},     {"heart_rate_en", "1"}};
        return Json{{"Gauge Type", {{"gauge", "Overview"}}}, {"Settings", {{"overview", {{"overview_prefs", prefs}}}}}};
    }
    OverviewLive() : config(make_config()), w("Overview", config) {
        const std::vector<std::string> names = overview_channels(config);
        for (size_t c = 0; c < names.size(); ++c) {
            std::vector<double> v(VEHICLE_SAMPLES);
            for (size_t i = 0; i < VEHICLE_SAMPLES; ++i) v[i] = vehicle_value(c, i);
            lap.emplace_back(names[c], vehicle_channel(names[c], live, std::move(v)));
            lap.back().second->values.reserve(VEHICLE_SAMPLES + 1);
        }
        w.feed(lap);
        for (int i = 0; i < 5; ++i) step();
    }
    double step() {
        return w.step([this] {
            for (size_t c = 0; c < lap.size(); ++c) {
                auto& v = lap[c].second->values;
                v.push_back(vehicle_value(c, next));
                v.pop_front();
            }
            ++next;
            w.gauge->update_data(live, 1, 1);
            w.gauge->update_data_index(live, (long long)VEHICLE_SAMPLES - 1);
        });
    }
};

void overview_steps(int n) {
    OverviewLive o;
    double sum = 0;
    for (int i = 0; i < n; ++i) sum += o.step();
    std::printf("overview, %d samples outside the benchmark library: average %.1f us\n", n, sum / n * 1e6);
}

void BM_OverviewLiveSampleToRedrawnGauge(benchmark::State& state) {
    OverviewLive o;
    std::vector<double> samples;
    for (auto _ : state) {
        const double ours = o.step();
        state.SetIterationTime(ours);
        samples.push_back(ours);
    }
    state.counters["channels"] = double(o.lap.size());
    vehicle_report(state, "overview, one live sample", samples);
}

void BM_ThermalFramePerCursorMove(benchmark::State& state) {
    const Json prefs{{"thermalimage_prefix", "Therm"}, {"rows", "24"}, {"cols", "32"}, {"pixels_per_channel", "6"},
                     {"channel_overrides", "{\"min_value\": 20, \"max_value\": 120}"}, {"thermal_scale_enabled", "1"}};
    const Json config{{"Gauge Type", {{"gauge", "Thermal Image"}}}, {"Settings", {{"thermalimage", {{"thermalimage_prefs", prefs}}}}}};
    VehicleWindow w("Thermal Image", config);
    const SourceRef lap_ref(3, 1);
    GaugeResults lap;
    for (int k = 1; k <= 128; ++k) {
        std::vector<double> v(THERMAL_SAMPLES);
        for (size_t i = 0; i < THERMAL_SAMPLES; ++i) {
            double packed = 0, scale = 1;
            for (int o = 0; o < 6; ++o, scale *= 256) packed += (std::fmod(double(k * 6 + o) + double(i), 100.0) + 20) * scale;
            v[i] = packed;
        }
        const std::string n = "Therm" + std::to_string(k);
        lap.emplace_back(n, vehicle_channel(n, lap_ref, std::move(v)));
    }
    w.feed(lap);
    long long index = 0;
    const auto move = [&] { w.gauge->update_data_index(lap_ref, index++ % (long long)THERMAL_SAMPLES); };
    for (int i = 0; i < 5; ++i) w.step(move);
    std::vector<double> samples;
    for (auto _ : state) {
        const double ours = w.step(move);
        state.SetIterationTime(ours);
        samples.push_back(ours);
    }
    vehicle_report(state, "thermal image, one 32 x 24 frame", samples);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QSG_RENDER_LOOP", "basic");
    // VELMOR_VEHICLE_STEPS=N: the overview's steps alone, outside the benchmark library (for a
    // profiler such as callgrind, which cannot run the library's cycle counter).
    const int profile_steps = qEnvironmentVariableIntValue("VELMOR_VEHICLE_STEPS");
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && !qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    velmor::set_base_dir(QCoreApplication::applicationDirPath());
    if (profile_steps > 0) {
        overview_steps(profile_steps);
        return 0;
    }
    benchmark::RegisterBenchmark("BM_OverviewLiveSampleToRedrawnGauge", BM_OverviewLiveSampleToRedrawnGauge)
        ->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(600);
    benchmark::RegisterBenchmark("BM_ThermalFramePerCursorMove", BM_ThermalFramePerCursorMove)
        ->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(600);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
