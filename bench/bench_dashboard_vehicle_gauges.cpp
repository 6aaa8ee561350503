// The vehicle gauges with their looks in a window, each step measured as one live sample or
// cursor move to the redrawn gauge.
//
// - Overview: one live lap with the 32 channels of the demo car's defaults and more (4 zones a
//   tyre, pressures, brakes, eight sensors), 6000 samples kept; a sample appended to every
//   channel, the oldest dropped, and the cursor moved to the newest. Budget 100 us.
// - Overview, data to filled frame: a recorded lap's answer and cursor handed over as a page
//   flip's host does, to the first frame with the car's panel showing the values (wall time).
// - Bitmap, configuration to drawn frame: a 1280 x 720 picture's gauge built, to the first frame
//   that uploaded its texture (wall time).
// - Thermal image: a recorded lap of a 32 x 24 picture packed 6 pixels a channel (128 channels,
//   1000 samples, every frame prepared when the view was built); the cursor moved to the next
//   sample and the frame copied into the view's one texture. Budget 100 us.
//
// "Our code" is what a step makes the GUI thread do, in its CPU time (CLOCK_THREAD_CPUTIME_ID),
// on the basic (single-threaded) render loop, as bench_dashboard_live_page counts it:
//   hand-over  the append and the cursor move, with the bindings and handlers they run;
//   polish     the frame's start (the window's update request) to afterAnimating: the
//              synchronous events and every item's updatePolish;
//   sync       beforeSynchronizing to afterSynchronizing: updatePaintNode of every dirty item and
//              Qt's pass over the dirty nodes.
// Not ours, printed beside it: the frame's begin (afterAnimating to beforeSynchronizing, the GL
// driver beginning the frame) and the render and swap. Until the polish was counted this
// benchmark gave hand-over + begin + sync; that figure is printed too, as "the old figure".
// Each prints the average, the 99th percentile and the worst. Needs an OpenGL platform:
//   xvfb-run -a env QT_QPA_PLATFORM=xcb build/bin/bench_dashboard_vehicle_gauges
// Under valgrind --tool=callgrind --collect-atstart=no only the spans of our code are collected,
// and each benchmark's counted steps are dumped apart ("overview", "thermal image"): a dump's
// instructions over the step count are the instructions per step of our code.
#include "bench_wait.h"
#include "frame_cpu_meter.h"
#include "core/channels.h"
#include "core/resources.h"
#include "dashboard/dashboard_plugins.h"
#include "gauges/framework/dashboard_state.h"
#include "gauges/framework/gauge_factory.h"
#include "gauges/bitmap/bitmap_gauge.h"
#include "gauges/overview/overview_gauge.h"
#include "gauges/overview/overview_prefs.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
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
#include "bench_quick.h"


using namespace velmor;
using namespace velmor::gauges;

namespace {

constexpr size_t VEHICLE_SAMPLES = 6000;
constexpr size_t THERMAL_SAMPLES = 1000;

using velmor::bench::thread_cpu_s;

ChannelDataPtr vehicle_channel(const std::string& name, const SourceRef& lap, std::vector<double> values) {
    auto d = std::make_shared<ChannelData>();
    d->channel = name;
    d->units = "C";
    d->source = lap;
    d->values.assign(std::move(values));
    return d;
}

// A value of channel c at sample i: every sample a new number, the colours and alert levels
// passed through over a minute at 10 Hz, as a car's temperatures and pressures change.
double vehicle_value(size_t c, size_t i) { return 120 + 110 * std::sin(double(i) / (95.0 + double(c)) + double(c)) + 0.3 * double(i % 7); }

// One step's spans, in seconds of this thread's CPU time.
struct VehicleSpans {
    double hand_over = 0, polish = 0, begin = 0, sync = 0, render = 0;
    double ours() const { return hand_over + polish + sync; }
    double old() const { return hand_over + begin + sync; }
    void add(const VehicleSpans& s) {
        hand_over += s.hand_over, polish += s.polish, begin += s.begin, sync += s.sync, render += s.render;
    }
};

struct VehicleWindow {
    QQmlEngine engine;
    QQuickWindow window;
    DashboardState state;
    DashboardColorSequence colors;
    BaseGauge* gauge = nullptr;
    bench::FrameCpuMeter meter{window, "bench_dashboard_vehicle_gauges"};

    VehicleWindow(const std::string& type, const Json& config) {
        engine.addImportPath(QStringLiteral("qrc:/"));
        window.resize(800, 600);
        gauge = gauge_factory_create(type, {.engine = &engine, .dashboard_state = &state, .color_sequence = &colors},
                                     window.contentItem());
        if (!gauge) qFatal("bench_dashboard_vehicle_gauges: the look of %s cannot be built", type.c_str());
        gauge->setSize({800, 600});
        gauge->set_gauge_config(make_gauge_config(config));
        window.show();
    }
    void feed(const GaugeResults& results) {
        std::vector<std::string> names;
        for (const auto& [n, d] : results) names.push_back(n);
        gauge->add_results(names, results);
        // The refresh trigger builds the panels or views, then a few frames settle the looks
        // (the overview makes its zone labels' atlases a second after their fonts settle).
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 1500) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        for (int i = 0; i < 10; ++i) frame();
    }
    void frame() { meter.frame(); }
    VehicleSpans total;
    // One step: what hand_over does, then the frame; its spans.
    VehicleSpans step(const std::function<void()>& hand_over) {
        const double t0 = thread_cpu_s();
        meter.collect(true);
        hand_over();
        meter.collect(false);
        const double handed = thread_cpu_s();
        meter.frame(handed);
        VehicleSpans s;
        s.hand_over = handed - t0;
        s.polish = meter.animated - meter.frame_started;
        s.begin = meter.synchronizing - meter.animated;
        s.sync = meter.synchronized - meter.synchronizing;
        s.render = meter.ended - meter.synchronized;
        total.add(s);
        return s;
    }
};

struct VehicleFigures {
    double avg = 0, p99 = 0, worst = 0;
};
VehicleFigures vehicle_figures(std::vector<double> samples) {
    VehicleFigures f;
    double sum = 0;
    for (double s : samples) sum += s;
    std::sort(samples.begin(), samples.end());
    const size_t p99_at = std::min(samples.size() - 1, size_t(std::ceil(0.99 * double(samples.size()))) - 1);
    f.avg = sum / double(samples.size());
    f.p99 = samples[p99_at];
    f.worst = samples.back();
    return f;
}

// Reports the wall times of a benchmark's waits (milliseconds): counters and one line, "<what>:
// N runs, average A ms, worst W ms<tail>".
void report_waits(benchmark::State& state, const std::vector<double>& waits, const char* what, const char* tail = "") {
    if (waits.empty()) return;
    const VehicleFigures f = vehicle_figures(waits);
    state.counters["avg_ms"] = f.avg;
    state.counters["worst_ms"] = f.worst;
    std::printf("%s: %zu runs, average %.1f ms, worst %.1f ms%s\n", what, waits.size(), f.avg, f.worst, tail);
    std::fflush(stdout);
}

// Runs the benchmark's steps with callgrind collecting only them, and reports.
void vehicle_run(benchmark::State& state, const char* what, VehicleWindow& w, const std::function<VehicleSpans()>& step) {
    w.total = {};
    std::vector<double> ours, old;
    CALLGRIND_ZERO_STATS;
    w.meter.counting = true;
    for (auto _ : state) {
        const VehicleSpans s = step();
        state.SetIterationTime(s.ours());
        ours.push_back(s.ours());
        old.push_back(s.old());
    }
    w.meter.counting = false;
    CALLGRIND_DUMP_STATS_AT(what);
    if (ours.empty()) return;
    const VehicleFigures f = vehicle_figures(ours), o = vehicle_figures(old);
    const double n = double(ours.size());
    state.counters["avg_us"] = f.avg * 1e6;
    state.counters["p99_us"] = f.p99 * 1e6;
    state.counters["worst_us"] = f.worst * 1e6;
    state.counters["old_avg_us"] = o.avg * 1e6;
    std::printf("%s (%s): %zu steps, CPU in our code (hand-over, polish, sync): average %.1f us, 99th percentile %.1f us, "
                "worst %.1f us\n"
                "  per step on average: hand-over %.1f, polish %.1f, sync %.1f us; not ours: frame begin %.1f us, "
                "render and swap %.1f us\n"
                "  the old figure (hand-over + frame begin + sync): average %.1f us, 99th percentile %.1f us, worst %.1f us\n",
                what, bench::window_graphics(w.window), ours.size(), f.avg * 1e6, f.p99 * 1e6, f.worst * 1e6, w.total.hand_over / n * 1e6,
                w.total.polish / n * 1e6, w.total.sync / n * 1e6, w.total.begin / n * 1e6, w.total.render / n * 1e6,
                o.avg * 1e6, o.p99 * 1e6, o.worst * 1e6);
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
    std::vector<double> fresh;  // the next sample's values
    VehicleSpans step() {
        // The new sample is made before the step counts: it is the stream's data, not our work.
        fresh.resize(lap.size());
        for (size_t c = 0; c < lap.size(); ++c) fresh[c] = vehicle_value(c, next);
        return w.step([this] {
            for (size_t c = 0; c < lap.size(); ++c) {
                auto& v = lap[c].second->values;
                v.push_back(fresh[c]);
                v.pop_front();
            }
            ++next;
            w.gauge->update_data(live, 1, 1);
            w.gauge->update_data_index(live, (long long)VEHICLE_SAMPLES - 1);
        });
    }
};

void BM_OverviewLiveSampleToRedrawnGauge(benchmark::State& state) {
    OverviewLive o;
    state.counters["channels"] = double(o.lap.size());
    vehicle_run(state, "overview", o.w, [&] { return o.step(); });
}

// A page flip's part in the overview: the lap's channels handed over as the host hands over an
// answer (the results, then the lap's last cursor), to the first frame drawn with the car's
// panel built and showing the values at the cursor. Wall time; most of it is the refresh's
// coalescing trigger (0.25 s), which the gauge waits for before it builds its panels.
void BM_OverviewDataToFilledFrame(benchmark::State& state) {
    const Json config = OverviewLive::make_config();
    const std::vector<std::string> names = overview_channels(config);
    const SourceRef lap_ref(4, 1);
    GaugeResults lap;
    for (size_t c = 0; c < names.size(); ++c) {
        std::vector<double> v(1000);
        for (size_t i = 0; i < v.size(); ++i) v[i] = vehicle_value(c, i);
        lap.emplace_back(names[c], vehicle_channel(names[c], lap_ref, std::move(v)));
    }
    std::vector<double> waits;
    for (auto _ : state) {
        VehicleWindow w("Overview", config);
        for (int i = 0; i < 3; ++i) w.frame();
        QElapsedTimer clock;
        clock.start();
        w.gauge->add_results(names, lap);
        w.gauge->update_data_index(lap_ref, 500);
        auto* overview = qobject_cast<OverviewGauge*>(w.gauge);
        if (!velmor::bench::wait_for(state, [&] {
                                         // The lap's panel, not the grey car the gauge shows without laps.
                                         return overview && !overview->panels().empty() &&
                                                !overview->panels()[0]->data_ctxs().empty();
                                     },
                                     "the overview's panel", 5000))
            return;
        w.frame();
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000);
        waits.push_back(ms);
    }
    report_waits(state, waits, "overview, data to filled frame", " (the refresh trigger's wait included)");
}

// The other part of the Vehicle and Bitmap pages: a bitmap gauge in its window given the
// configuration of a 1280 x 720 picture (as a page's host gives it on entry), to the first frame
// that drew the picture's texture. Wall time.
void BM_BitmapConfigToDrawnFrame(benchmark::State& state) {
    QImage picture(1280, 720, QImage::Format_RGBA8888);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) picture.setPixelColor(x, y, QColor((x * 7) % 256, (y * 3) % 256, (x ^ y) % 256));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    const Json config{{"Gauge Type", {{"gauge", "Bitmap"}}},
                      {"Settings", {{"bitmap", {{"bitmap_prefs", {{"keep_aspect_ratio", "1"},
                                                                  {"encoded_gauge_image", bytes.toBase64().toStdString()}}}}}}}};
    std::vector<double> waits;
    for (auto _ : state) {
        VehicleWindow w("Bitmap", Json{{"Gauge Type", {{"gauge", "Bitmap"}}}});
        for (int i = 0; i < 3; ++i) w.frame();
        auto* bitmap = qobject_cast<BitmapGauge*>(w.gauge);
        QElapsedTimer clock;
        clock.start();
        w.gauge->set_gauge_config(make_gauge_config(config));
        if (!velmor::bench::wait_for(state, [&] { w.frame(); return bitmap && bitmap->texture_uploads() > 0; },
                                     "the bitmap's texture", 5000))
            return;
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000);
        waits.push_back(ms);
    }
    report_waits(state, waits, "bitmap, configuration to drawn frame");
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
    vehicle_run(state, "thermal image", w, [&] { return w.step(move); });
}

}  // namespace

int main(int argc, char** argv) {
    // The basic loop renders on this thread, so the frame signals bracket our polish and sync.
    qputenv("QSG_RENDER_LOOP", "basic");
    // VELMOR_VEHICLE_STEPS=N: N steps a benchmark instead of 600 (a profiler's shorter run).
    // Under valgrind, libhwy (pulled in by the video libraries) runs rdtscp at load, which
    // valgrind 3.19 rejects here: preload a stub of hwy::platform::TimerResolution for the run.
    const int steps = qEnvironmentVariableIntValue("VELMOR_VEHICLE_STEPS");
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && !qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    velmor::set_base_dir(QCoreApplication::applicationDirPath());
    benchmark::RegisterBenchmark("BM_OverviewLiveSampleToRedrawnGauge", BM_OverviewLiveSampleToRedrawnGauge)
        ->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(bench::iterations(steps > 0 ? steps : 600));
    benchmark::RegisterBenchmark("BM_ThermalFramePerCursorMove", BM_ThermalFramePerCursorMove)
        ->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(bench::iterations(steps > 0 ? steps : 600));
    benchmark::RegisterBenchmark("BM_OverviewDataToFilledFrame", BM_OverviewDataToFilledFrame)
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench::iterations(10));
    benchmark::RegisterBenchmark("BM_BitmapConfigToDrawnFrame", BM_BitmapConfigToDrawnFrame)
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench::iterations(10));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
