// One live sample to a redrawn page: 12 analog gauges (six in the legacy sweep style, six with
// ticks, labels and needles) showing 4 laps of 6000 samples each, the live lap full so that every
// sample slides its window. A sample is appended once to the live lap, fanned out to every gauge
// (the sample counts, then every lap's cursor to the newest index), and one frame is drawn.
//
// The mixed page is the same with three analog, three digital and three linear gauges and the
// lap time, time delta and raw channel read-outs, fed the lap time channels too.
//
// Budget: on average under 150 us of CPU in our code per sample and under 2 ms at the worst of
// the 600. "Our code" is what a sample makes the GUI thread do, in its CPU time
// (CLOCK_THREAD_CPUTIME_ID), on the basic (single-threaded) render loop:
//   fanout_us  the append and fan-out, with the bindings and handlers it runs;
//   polish_us  the frame's start (the window's update request) to afterAnimating: the
//              synchronous events and every item's updatePolish (ours and the looks' texts);
//   sync_us    beforeSynchronizing to afterSynchronizing: updatePaintNode of every dirty item
//              and Qt's pass over the dirty nodes.
// Beside it, not ours: events_us (the event loop from the fan-out to the frame's start: waking
// from the wait for the update timer, the X connection and the timers, among them the analog
// sweep's, which only asks for a polish), begin_us (afterAnimating to beforeSynchronizing: the
// swap chain's size check and the GL driver beginning the frame), render_us (afterSynchronizing
// to afterFrameEnd on this thread: Qt's renderer batching and uploading the nodes and the GL
// driver drawing and swapping) and others_us (the other threads' CPU over the sample: the
// software rasteriser's under Xvfb). Idle waits are no CPU time and in none of them; frame_ms is
// the wall time of the whole sample. Until the polish was counted this benchmark gave
// fan-out + begin + sync (the span from afterAnimating to beforeSynchronizing was taken for the
// polish, which runs before afterAnimating); that figure is printed too, as "the old figure".
// Each run prints the average, the 99th percentile and the worst of its samples (avg_us, p99_us,
// worst_us). Needs an OpenGL platform:
//   xvfb-run -a -s "-screen 0 1920x1200x24" build/bin/bench_dashboard_live_page
// VELMOR_LIVE_SAMPLES=N runs N samples a page instead of 600 (a profiler's shorter run);
// VELMOR_SHOTS_DIR=dir saves each page as its last sample drew it. Under
// valgrind --tool=callgrind --collect-atstart=no only the three spans of our code are collected,
// and each page's counted samples are dumped apart ("analog page", "mixed page"): a dump's
// instructions over N are the instructions per sample of our code.
#include "frame_cpu_meter.h"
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
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QImage>
#include <QQuickWindow>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>
#include "bench_quick.h"


using namespace velmor;
using namespace velmor::dashboard;
using namespace velmor::gauges;

namespace {

constexpr int PAGE_GAUGES = 12;
constexpr int PAGE_LAPS = 4;

// CPU time of this thread: the page's work, whatever else the machine runs meanwhile.
using velmor::bench::thread_cpu_s;
// CPU time of the whole process: this thread and the GL driver's threads.
double process_cpu_s() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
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
    bench::FrameCpuMeter meter{window, "bench_dashboard_live_page"};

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

    void frame() { meter.frame(); }

    // One sample's spans, in seconds of CPU time.
    struct Spans {
        double fanout = 0, events = 0, polish = 0, begin = 0, sync = 0, render = 0, others = 0;
        double ours() const { return fanout + polish + sync; }
        double old() const { return fanout + begin + sync; }
        void add(const Spans& s) {
            fanout += s.fanout, events += s.events, polish += s.polish, begin += s.begin;
            sync += s.sync, render += s.render, others += s.others;
        }
        void max(const Spans& s) {
            fanout = std::max(fanout, s.fanout), events = std::max(events, s.events);
            polish = std::max(polish, s.polish), begin = std::max(begin, s.begin), sync = std::max(sync, s.sync);
            render = std::max(render, s.render), others = std::max(others, s.others);
        }
    };
    Spans total, worst;

    // One live sample through the page; returns its spans and the wall seconds of the whole sample.
    std::pair<Spans, double> step() {
        // The live client hands over the message parsed; our work starts with the append.
        const Json next = message(sample++);
        const double wall0 = page_wall_s();
        const double p0 = process_cpu_s();
        const double t0 = thread_cpu_s();
        meter.collect(true);
        const LapData::Appended a = live->append_lapdata(next);
        const long long newest = (long long)a.longest - 1;
        for (BaseGauge* g : gauges) {
            g->update_data(live->source_ref(), 1, a.dropped);
            g->update_data_index(live->source_ref(), newest);
            for (const auto& lap : recorded) g->update_data_index(lap->source_ref(), newest);
        }
        meter.collect(false);
        const double fanned = thread_cpu_s();
        meter.frame(fanned);
        const double t1 = thread_cpu_s();
        const double p1 = process_cpu_s();
        Spans s;
        s.fanout = fanned - t0;
        s.events = meter.frame_started - fanned;
        s.polish = meter.animated - meter.frame_started;
        s.begin = meter.synchronizing - meter.animated;
        s.sync = meter.synchronized - meter.synchronizing;
        s.render = meter.ended - meter.synchronized;
        s.others = std::max(0.0, (p1 - p0) - (t1 - t0));
        total.add(s);
        worst.max(s);
        return {s, page_wall_s() - wall0};
    }
};

// Each page is built when its benchmark first runs (a filtered run builds only its own).
std::unique_ptr<LivePage> g_page, g_mixed_page;
LivePage* page_of(std::unique_ptr<LivePage>& page, bool mixed) {
    if (!page) page = std::make_unique<LivePage>(mixed);
    return page.get();
}

void live_page_run(benchmark::State& state, LivePage* page);

void BM_LiveSampleToRedrawnPage(benchmark::State& state) { live_page_run(state, page_of(g_page, false)); }
void BM_LiveSampleToRedrawnMixedPage(benchmark::State& state) { live_page_run(state, page_of(g_mixed_page, true)); }

benchmark::IterationCount live_page_samples() {
    const int n = qEnvironmentVariableIntValue("VELMOR_LIVE_SAMPLES");
    return n > 0 ? n : 600;
}

struct Figures {
    double avg = 0, p99 = 0, worst = 0;
    size_t worst_at = 0;
};
Figures figures(const std::vector<double>& samples) {
    Figures f;
    double sum = 0;
    for (double s : samples) sum += s;
    std::vector<double> sorted = samples;
    std::sort(sorted.begin(), sorted.end());
    // The 99th percentile: the smallest sample that at least 99 % of them do not exceed.
    const size_t p99_at = std::min(sorted.size() - 1, size_t(std::ceil(0.99 * double(sorted.size()))) - 1);
    f.avg = sum / double(samples.size());
    f.p99 = sorted[p99_at];
    f.worst = sorted.back();
    f.worst_at = size_t(std::max_element(samples.begin(), samples.end()) - samples.begin());
    return f;
}

void live_page_run(benchmark::State& state, LivePage* page) {
    // A few samples first, not counted: the first frame after the other page's window has drawn
    // makes this window's context current again, which is the driver's cost, not the page's.
    for (int i = 0; i < 5; ++i) page->step();
    page->total = page->worst = {};
    const char* name = page->mixed ? "mixed page" : "analog page";
    std::vector<double> ours, old;
    ours.reserve(size_t(state.max_iterations));
    old.reserve(size_t(state.max_iterations));
    double frames = 0;
    CALLGRIND_ZERO_STATS;
    page->meter.counting = true;
    for (auto _ : state) {
        const auto [spans, frame] = page->step();
        state.SetIterationTime(spans.ours());
        ours.push_back(spans.ours());
        old.push_back(spans.old());
        frames += frame;
    }
    page->meter.counting = false;
    CALLGRIND_DUMP_STATS_AT(name);
    // VELMOR_SHOTS_DIR=dir keeps the page as its last sample drew it (live_analog_page.png ...).
    if (const QString dir = qEnvironmentVariable("VELMOR_SHOTS_DIR"); !dir.isEmpty())
        page->window.grabWindow().save(dir + (page->mixed ? "/live_mixed_page.png" : "/live_analog_page.png"));
    if (ours.empty()) return;
    const Figures f = figures(ours), o = figures(old);
    state.counters["avg_us"] = f.avg * 1e6;
    state.counters["p99_us"] = f.p99 * 1e6;
    state.counters["worst_us"] = f.worst * 1e6;
    state.counters["old_avg_us"] = o.avg * 1e6;
    const auto per_sample = [](double total) { return benchmark::Counter(total * 1e6, benchmark::Counter::kAvgIterations); };
    state.counters["fanout_us"] = per_sample(page->total.fanout);
    state.counters["events_us"] = per_sample(page->total.events);
    state.counters["polish_us"] = per_sample(page->total.polish);
    state.counters["sync_us"] = per_sample(page->total.sync);
    state.counters["begin_us"] = per_sample(page->total.begin);
    state.counters["render_us"] = per_sample(page->total.render);
    state.counters["others_us"] = per_sample(page->total.others);
    // The whole sample in wall time, the idle wait for the update timer included.
    state.counters["frame_ms"] = benchmark::Counter(frames * 1e3, benchmark::Counter::kAvgIterations);
    const double n = double(ours.size());
    std::printf("%s (%s): %zu samples, CPU in our code (GUI thread: fan-out, polish, sync): average %.0f us, "
                "99th percentile %.0f us, worst %.0f us (sample %zu)\n"
                "  per sample on average: fan-out %.0f, polish %.0f, sync %.0f us; the worst of each: %.0f, %.0f, %.0f us\n"
                "  not ours: event loop %.0f us, frame begin %.0f us, render and swap %.0f us on this thread, "
                "other threads %.0f us\n"
                "  the old figure (fan-out + frame begin + sync): average %.0f us, 99th percentile %.0f us, worst %.0f us\n",
                name, velmor::bench::window_graphics(page->window), ours.size(), f.avg * 1e6, f.p99 * 1e6, f.worst * 1e6, f.worst_at, page->total.fanout / n * 1e6,
                page->total.polish / n * 1e6, page->total.sync / n * 1e6, page->worst.fanout * 1e6,
                page->worst.polish * 1e6, page->worst.sync * 1e6, page->total.events / n * 1e6,
                page->total.begin / n * 1e6, page->total.render / n * 1e6, page->total.others / n * 1e6, o.avg * 1e6,
                o.p99 * 1e6, o.worst * 1e6);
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
    const benchmark::IterationCount samples = live_page_samples();
    benchmark::RegisterBenchmark("BM_LiveSampleToRedrawnPage", BM_LiveSampleToRedrawnPage)
        ->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(bench::iterations(samples));
    benchmark::RegisterBenchmark("BM_LiveSampleToRedrawnMixedPage", BM_LiveSampleToRedrawnMixedPage)
        ->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(bench::iterations(samples));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_mixed_page.reset();
    g_page.reset();
    return 0;
}
