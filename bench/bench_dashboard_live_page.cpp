// One live sample to a redrawn page: 12 analog gauges (six in the legacy sweep style, six with
// ticks, labels and needles) showing 4 laps of 6000 samples each, the live lap full so that every
// sample slides its window. A sample is appended once to the live lap, fanned out to every gauge
// (the sample counts, then every lap's cursor to the newest index), and one frame is drawn.
//
// The mixed page is the same with three analog, three digital and three linear gauges and the
// lap time, time delta and raw channel read-outs, fed the lap time channels too.
//
// Budget: on average under 150 us of CPU in our code per sample and under 2 ms at the worst of
// the 600: the append and fan-out, the polish (ours and the look's texts) and the scene-graph
// sync (updatePaintNode), measured between the window's frame signals on the basic
// (single-threaded) render loop; the GL driver's own rasterising after the sync is not counted
// (frame_ms shows the whole frame for scale). Each run prints the average, the 99th percentile
// and the worst of its samples (avg_us, p99_us, worst_us). Needs an OpenGL platform:
//   xvfb-run -a env QT_QPA_PLATFORM=xcb build/bin/bench_dashboard_live_page
// VELMOR_LIVE_SAMPLES=N runs N samples a page instead of 600 (a profiler's shorter run).
#include "core/channels.h"
#include "core/resources.h"
#include "dashboard/dashboard_plugins.h"
#include "dashboard/lapdata/lap_data.h"
#include "gauges/analog/analog_style.h"
#include "gauges/digital/digital_style.h"
#include "gauges/linear/linear_style.h"
#include "gauges/framework/dashboard_state.h"
#include "gauges/framework/gauge_factory.h"

#include <QElapsedTimer>
#include <algorithm>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

using namespace velmor;
using namespace velmor::dashboard;
using namespace velmor::gauges;

namespace {

constexpr int PAGE_GAUGES = 12;
constexpr int PAGE_LAPS = 4;

// CPU time of this thread: the page's work, whatever else the machine runs meanwhile.
double page_cpu_s() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}
double page_wall_s() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

Json page_message(size_t i) {
    Json m = Json::array();
    const double w = std::sin(double(i) * 0.05);
    m.push_back({{"name", "RPM"}, {"value", 5200 + 1900 * w}});
    m.push_back({{"name", "Speed"}, {"value", 120 + 40 * w}});
    m.push_back({{"name", "Throttle"}, {"value", 55 + 40 * w}});
    m.push_back({{"name", "Interval"}, {"value", double(i) * 100}});
    m.push_back({{"name", "Position"}, {"latitude", 47.3}, {"longitude", 8.5}});
    return m;
}

// The analog page's channels and what the read-outs show.
Json mixed_page_message(size_t i) {
    Json m = page_message(i);
    const double lap_min = double(i % 1500) / 1500 * 1.6;
    m.push_back({{"name", "ElapsedTime"}, {"value", lap_min}});
    m.push_back({{"name", "PredTime"}, {"value", 1.55 + 0.01 * std::sin(double(i) * 0.01)}});
    m.push_back({{"name", "LapTime"}, {"value", 1.56}});
    m.push_back({{"name", "CurrentLap"}, {"value", double(i / 1500 + 1)}});
    m.push_back({{"name", "LapCount"}, {"value", double(i / 1500)}});
    m.push_back({{"name", "LapDelta"}, {"value", 0.8 * std::sin(double(i) * 0.02)}});
    return m;
}

const std::vector<std::string> MIXED_LAP_TIME_CHANNELS{"ElapsedTime", "PredTime", "LapTime", "CurrentLap", "LapCount"};
const std::vector<std::string> MIXED_RAW_CHANNELS{"RPM", "Speed", "Throttle", "LapDelta"};

struct LivePage {
    QQmlEngine engine;
    QQuickWindow window;
    DashboardState state;
    DashboardColorSequence colors;
    ChannelMetaMap meta;
    std::vector<std::unique_ptr<LapData>> recorded;
    std::unique_ptr<LapData> live;
    std::vector<BaseGauge*> gauges;
    size_t sample = 0;
    // Frame signal times.
    double animated = 0, synchronizing = 0, synchronized = 0;
    bool swapped = false;

    bool mixed = false;
    Json message(size_t i) const { return mixed ? mixed_page_message(i) : page_message(i); }

    explicit LivePage(bool mixed_page = false) : mixed(mixed_page) {
        engine.addImportPath(QStringLiteral("qrc:/"));
        window.resize(1600, 1200);
        meta.insert_or_assign("RPM", ChannelMeta{.name = "RPM", .units = "rpm", .min = 0, .max = 10000});
        for (int k = 1; k < PAGE_LAPS; ++k) {
            JsonLines lines;
            std::vector<std::string> text;
            for (size_t i = 0; i < MAX_DATA_SAMPLES; ++i) text.push_back(to_compact_json(Json{{"values", message(i + k * 77)}}));
            for (const auto& t : text) lines.push_back(t);
            recorded.push_back(LapData::from_lines(meta, SourceRef(k, 1), lines, "Bench car"));
        }
        live = std::make_unique<LapData>(meta, SourceRef::live(1));
        for (size_t i = 0; i < MAX_DATA_SAMPLES; ++i) live->append_lapdata(message(i));
        sample = MAX_DATA_SAMPLES;

        AnalogStyle styled;
        styled.major_ticks_value_interval = 1000;
        styled.channel_value_multiplier = 1000;
        if (mixed) {
            add_mixed_gauges();
        } else
        for (int i = 0; i < PAGE_GAUGES; ++i) {
            Json config{{"Gauge Type", {{"gauge", "Analog"}}}, {"Channel", {{"channel", "RPM"}}}};
            if (i % 2) config["Settings"] = {{"visual_settings", styled.to_stored_json()}};
            BaseGauge* g = gauge_factory_create("Analog", {.engine = &engine, .dashboard_state = &state, .color_sequence = &colors},
                                                window.contentItem());
            if (!g) qFatal("bench_dashboard_live_page: the analog gauge's look cannot be built");
            g->setPosition({double(i % 4) * 400, double(i / 4) * 400});
            g->setSize({390, 390});
            g->set_gauge_config(make_gauge_config(config));
            g->add_results({"RPM"}, {{"RPM", live->channel("RPM")}});
            for (const auto& lap : recorded) g->add_results({"RPM"}, {{"RPM", lap->channel("RPM")}});
            gauges.push_back(g);
        }
        QObject::connect(&window, &QQuickWindow::afterAnimating, &window, [this] { animated = page_cpu_s(); },
                         Qt::DirectConnection);
        QObject::connect(&window, &QQuickWindow::beforeSynchronizing, &window, [this] { synchronizing = page_cpu_s(); },
                         Qt::DirectConnection);
        QObject::connect(&window, &QQuickWindow::afterSynchronizing, &window, [this] { synchronized = page_cpu_s(); },
                         Qt::DirectConnection);
        QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [this] { swapped = true; }, Qt::DirectConnection);
        window.show();
        for (int i = 0; i < 30; ++i) frame();
        // The read-outs build their elements on their refresh trigger.
        QElapsedTimer settle;
        settle.start();
        while (mixed && settle.elapsed() < 600) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        for (int i = 0; i < 5; ++i) frame();
    }

    // Three each of analog, digital and linear (styled and legacy in turn) and the three read-outs.
    void add_mixed_gauges() {
        AnalogStyle analog;
        analog.major_ticks_value_interval = 1000;
        analog.channel_value_multiplier = 1000;
        DigitalStyle digital;
        LinearStyle linear;
        linear.major_ticks_value_interval = 1000;
        linear.channel_value_multiplier = 1000;
        const char* readouts[] = {"Lap Time", "Time Delta", "Raw Channels"};
        for (int i = 0; i < PAGE_GAUGES; ++i) {
            const int kind = i % 4;
            const std::string type = kind == 0 ? "Analog" : kind == 1 ? "Digital" : kind == 2 ? "Bargraph" : readouts[i / 4];
            std::vector<std::string> channels{"RPM"};
            if (type == "Lap Time") channels = MIXED_LAP_TIME_CHANNELS;
            if (type == "Time Delta") channels = {"LapDelta"};
            if (type == "Raw Channels") channels = MIXED_RAW_CHANNELS;
            Json config{{"Gauge Type", {{"gauge", type}}}, {"Channel", {{"channel", "RPM"}}}};
            if (i / 4 != 1) {
                if (kind == 0) config["Settings"] = {{"visual_settings", analog.to_stored_json()}};
                if (kind == 1) config["Settings"] = {{"visual_settings", digital.to_stored_json()}};
                if (kind == 2) config["Settings"] = {{"visual_settings", linear.to_stored_json()}};
            }
            BaseGauge* g = gauge_factory_create(type, {.engine = &engine, .dashboard_state = &state, .color_sequence = &colors},
                                                window.contentItem());
            if (!g) qFatal("bench_dashboard_live_page: a gauge's look cannot be built");
            g->setPosition({double(i % 4) * 400, double(i / 4) * 400});
            g->setSize({390, 390});
            g->set_gauge_config(make_gauge_config(config));
            const auto feed = [&](LapData& lap) {
                GaugeResults results;
                for (const std::string& c : channels) results.emplace_back(c, lap.channel(c));
                g->add_results(channels, results);
            };
            feed(*live);
            for (const auto& lap : recorded) feed(*lap);
            gauges.push_back(g);
        }
    }

    void frame() {
        swapped = false;
        window.requestUpdate();
        QElapsedTimer guard;
        guard.start();
        while (!swapped && guard.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    double fan_total = 0, polish_total = 0, sync_total = 0;
    double fan_worst = 0, polish_worst = 0, sync_worst = 0;

    // One live sample through the page; returns the seconds of our code and of the frame.
    std::pair<double, double> step() {
        // The live client hands over the message parsed; our work starts with the append.
        const Json next = message(sample++);
        const double wall0 = page_wall_s();
        const double t0 = page_cpu_s();
        const LapData::Appended a = live->append_lapdata(next);
        const long long newest = (long long)a.longest - 1;
        for (BaseGauge* g : gauges) {
            g->update_data(live->source_ref(), 1, a.dropped);
            g->update_data_index(live->source_ref(), newest);
            for (const auto& lap : recorded) g->update_data_index(lap->source_ref(), newest);
        }
        const double fanned = page_cpu_s() - t0;
        frame();
        const double ours = fanned + (synchronizing - animated) + (synchronized - synchronizing);
        fan_total += fanned;
        polish_total += synchronizing - animated;
        sync_total += synchronized - synchronizing;
        fan_worst = std::max(fan_worst, fanned);
        polish_worst = std::max(polish_worst, synchronizing - animated);
        sync_worst = std::max(sync_worst, synchronized - synchronizing);
        return {ours, page_wall_s() - wall0};
    }
};

LivePage* g_page = nullptr;
LivePage* g_mixed_page = nullptr;

void live_page_run(benchmark::State& state, LivePage* page);

void BM_LiveSampleToRedrawnPage(benchmark::State& state) { live_page_run(state, g_page); }
void BM_LiveSampleToRedrawnMixedPage(benchmark::State& state) { live_page_run(state, g_mixed_page); }

benchmark::IterationCount live_page_samples() {
    const int n = qEnvironmentVariableIntValue("VELMOR_LIVE_SAMPLES");
    return n > 0 ? n : 600;
}

void live_page_run(benchmark::State& state, LivePage* page) {
    page->fan_total = page->polish_total = page->sync_total = 0;
    page->fan_worst = page->polish_worst = page->sync_worst = 0;
    // A few samples first, not counted: the first frame after the other page's window has drawn
    // makes this window's context current again, which is the driver's cost, not the page's.
    for (int i = 0; i < 5; ++i) page->step();
    page->fan_total = page->polish_total = page->sync_total = 0;
    page->fan_worst = page->polish_worst = page->sync_worst = 0;
    std::vector<double> samples;
    samples.reserve(size_t(state.max_iterations));
    double frames = 0;
    for (auto _ : state) {
        const auto [ours, frame] = page->step();
        state.SetIterationTime(ours);
        samples.push_back(ours);
        frames += frame;
    }
    if (samples.empty()) return;
    double sum = 0;
    for (double s : samples) sum += s;
    std::vector<double> sorted = samples;
    std::sort(sorted.begin(), sorted.end());
    // The 99th percentile: the smallest sample that at least 99 % of them do not exceed.
    const size_t p99_at = std::min(sorted.size() - 1, size_t(std::ceil(0.99 * double(sorted.size()))) - 1);
    const double avg = sum / double(samples.size()), p99 = sorted[p99_at], worst = sorted.back();
    state.counters["avg_us"] = avg * 1e6;
    state.counters["p99_us"] = p99 * 1e6;
    state.counters["worst_us"] = worst * 1e6;
    state.counters["fanout_us"] = benchmark::Counter(page->fan_total * 1e6, benchmark::Counter::kAvgIterations);
    state.counters["polish_us"] = benchmark::Counter(page->polish_total * 1e6, benchmark::Counter::kAvgIterations);
    state.counters["sync_us"] = benchmark::Counter(page->sync_total * 1e6, benchmark::Counter::kAvgIterations);
    // The whole frame in wall time, the GL driver's rasterising included.
    state.counters["frame_ms"] = benchmark::Counter(frames * 1e3, benchmark::Counter::kAvgIterations);
    const size_t worst_at = size_t(std::max_element(samples.begin(), samples.end()) - samples.begin());
    std::printf("%s: %zu samples, CPU in our code: average %.0f us, 99th percentile %.0f us, worst %.0f us "
                "(sample %zu; the worst fan-out %.0f us, polish %.0f us, sync %.0f us)\n",
                page->mixed ? "mixed page" : "analog page", samples.size(), avg * 1e6, p99 * 1e6, worst * 1e6, worst_at,
                page->fan_worst * 1e6, page->polish_worst * 1e6, page->sync_worst * 1e6);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    // The basic loop renders on this thread, so the frame signals bracket our polish and sync.
    qputenv("QSG_RENDER_LOOP", "basic");
    // Without a display (scripts/bench outside xvfb) it still runs, on the offscreen platform,
    // where Qt Quick's software renderer syncs the nodes but draws no custom geometry.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && !qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    velmor::set_base_dir(QCoreApplication::applicationDirPath());
    LivePage page;
    g_page = &page;
    LivePage mixed_page(true);
    g_mixed_page = &mixed_page;
    const benchmark::IterationCount samples = live_page_samples();
    benchmark::RegisterBenchmark("BM_LiveSampleToRedrawnPage", BM_LiveSampleToRedrawnPage)
        ->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(samples);
    benchmark::RegisterBenchmark("BM_LiveSampleToRedrawnMixedPage", BM_LiveSampleToRedrawnMixedPage)
        ->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(samples);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_page = nullptr;
    g_mixed_page = nullptr;
    return 0;
}
