// The dashboard as a signed-in user meets it: the whole application in its window, against a
// devservice on 127.0.0.1 (REST form), signed in as the demo user through the login dialog, on
// the event screen of the demo's track day. Wall time from the user's action to the frame that
// shows its result:
//
// - BM_DashboardFirstOpen: the competitor "Caterham #17" chosen on the event screen, to the first
//   frame in which the dashboard's first page is entered and every gauge on it shows a value (the
//   car streams, so its live lap is shown at once). A new application for every iteration, since
//   only the first open builds the dashboard. Printed beside it: the dashboard built, its pages
//   built, the first page entered, and the car's lap first selected.
// - BM_DashboardPageFlip: a click on the page arrow at the right, to the first frame in which the
//   next page stands in place (its slide ended) and every gauge on it shows a value; the pages are
//   visited in turn, each visited once before the counted flips, with two of the car's recorded
//   laps ticked beside its live lap. Printed beside it: the slide's end.
//
// - BM_DashboardPageSoak: the same dashboard left turning its pages, round after round; the
//   resident memory's growth per flip once every page was visited.
//
// Goals: a first open under 1 s, a flip under 100 ms, a soak's growth under 0.1 MB a flip. Needs an OpenGL platform:
//   xvfb-run -a -s '-screen 0 1280x800x24' env QT_QPA_PLATFORM=xcb build/bin/bench_app_dashboard
// VELMOR_BENCH_TRACE=1 prints each frame's state while a benchmark waits; VELMOR_SOAK_CURVE=1 prints
// the soak's memory after each of its rounds (the curve); VELMOR_BENCH_WINDOW=WxH
// sizes the window (default 1280x800); VELMOR_SHOTS_DIR=dir saves the first counted flip as it
// slides and once it stands filled (flip_sliding.png, flip_filled.png; the grabs slow that flip).
#include "app/app_plugins.h"
#include "app/startup.h"
#include "app/environment.h"
#include "core/resources.h"
#include "screens/lists/eventdevice_editor.h"
#include "screens/upload/log_uploader.h"
#include "app/app_kit.h"
#include "dashboard/host/analysis_page.h"
#include "dashboard/host/channel_analysis_widget.h"
#include "dashboard/layouts/analysis_carousel.h"
#include "dashboard/data/laps_list_view.h"
#include "screens/app_main_frame.h"
#include "screens/app_screen_factory.h"
#include "screens/dashboard/dashboard_shell.h"
#include "screens/dashboard_screen_container.h"
#include "screens/events/event_screen.h"
#include "screens/login_state_flow.h"
#include "screens/login/login_token_store.h"
#include "screens/setup/setup_view.h"
#include "screens/lists/device_list_views.h"
#include "support/look_faults.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <QGuiApplication>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <unistd.h>
#include <functional>
#include <memory>
#include <vector>
#include "bench_wait.h"
#include "bench_quick.h"

using namespace velmor;

namespace {

bool g_trace = false;
bool g_soak_curve = false;
QString g_shots;
QSize g_window_size(1280, 800);

// The application signed in and showing the event screen of the demo's track day.
struct SignedInApp {
    bool graphql;
    testing::AppRoad road{graphql, QStringLiteral("bench-secret")};
    screens::LoginTokenStore tokens;
    screens::ScopedLoginTokenStore scoped_tokens{tokens};
    std::unique_ptr<app::VelmorApp> app;
    screens::EventScreen* event = nullptr;
    screens::EventDeviceRow car;  // the competitor's row value

    screens::AppMainFrame* frame() const { return app->main_frame(); }

    bool start(benchmark::State& state) {
        app = std::make_unique<app::VelmorApp>(road.profile, app::AppOptions{.user_data_dir = road.data.path()});
        screens::ShellServices services;
        services.login = std::make_shared<screens::LoginStateFlow>();
        services.setup = std::make_shared<screens::SetupWizardFactory>();
        services.screens = std::make_shared<screens::AppScreenFactory>();
        app->set_shell_services(services);
        if (!app->build()) {
            state.SkipWithError("the window could not be built");
            return false;
        }
        app->window()->resize(g_window_size);
        app->on_start();
        if (!bench::wait_for(state, [&] { return testing::shown_login_dialog(*app) != nullptr; }, "the login dialog")) return false;
        screens::LoginDialog* dialog = testing::shown_login_dialog(*app);
        dialog->username()->setProperty("text", dev::DEMO_EMAIL);
        dialog->password()->setProperty("text", dev::DEMO_PASSWORD);
        dialog->do_login();
        if (!bench::wait_for(state, [&] { return frame()->velmor_connection() && frame()->home_screen(); }, "the signed-in home")) return false;
        // The track day's address: the service's own on REST, velmor:// with a UUID ending in the
        // row id on GraphQL.
        const QString events = graphql ? QStringLiteral("velmor://events/00000000-0000-4000-8000-000000000001")
                                       : road.service.base_url().toString() + QStringLiteral("/api/v1/events/1");
        frame()->_event_selected(events);
        if (!bench::wait_for(state, [&] {
                event = qobject_cast<screens::EventScreen*>(frame()->built_screen(QStringLiteral("EVENT")));
                if (!event || !event->eventdevice_list()) return false;
                for (const QVariant& row : event->eventdevice_list()->rows()) {
                    const auto record = row.toMap().value("eventdevice").value<screens::EventDeviceRow>();
                    if (record.name() == QLatin1String("Caterham #17")) car = record;
                }
                return !car.is_null();
            }, "the event screen's competitors"))
            return false;
        return true;
    }

    screens::DashboardShell* dashboard() const {
        auto* container = qobject_cast<screens::DashboardScreenContainer*>(frame()->built_screen(QStringLiteral("DASHBOARD")));
        return container ? qobject_cast<screens::DashboardShell*>(container->dashboard_screen()) : nullptr;
    }
};

// The gauges of the page: how many there are and how many show nothing where a value goes (a
// gauge not built yet counts as blank).
struct PageState {
    int gauges = 0;
    int blank = 0;
};

PageState page_state(dashboard::AnalysisPage* page) {
    PageState s;
    if (!page) return s;
    for (auto* host : page->findChildren<dashboard::ChannelAnalysisWidget*>()) {
        if (!testing::look_is_shown(host)) continue;
        ++s.gauges;
        if (!host->gauge() || !testing::look_values_blank(host->gauge()).isEmpty()) ++s.blank;
    }
    return s;
}

// Whether a lap shown on the dashboard has samples: the car's live lap once its first sample came.
bool lap_with_samples(screens::DashboardShell* d) {
    for (const SourceRef& lap : d->data().selected_laps()) {
        const auto data = d->data().get_selected_lap_data(lap);
        if (!data) continue;
        for (const std::string& name : data->get_channels())
            if (data->get_len(name).value_or(0) > 0) return true;
    }
    return false;
}

// Runs the event loop until a frame is swapped that was synchronised while filled() held; the
// milliseconds on clock at that swap, or -1 (and the benchmark failed) when none came within
// the limit. Each frame's state is printed when tracing.
double ms_to_frame(benchmark::State& state, QQuickWindow* window, const QElapsedTimer& clock, const std::function<bool()>& filled,
                   const std::function<QString()>& describe, const char* what) {
    bool synced_filled = false;
    double at = -1;
    auto sync = QObject::connect(window, &QQuickWindow::beforeSynchronizing, window, [&] { synced_filled = filled(); },
                                 Qt::DirectConnection);
    auto swap = QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
        if (g_trace) std::printf("  %6lld ms  %s\n", static_cast<long long>(clock.elapsed()), qPrintable(describe()));
        if (synced_filled && at < 0) at = double(clock.nsecsElapsed()) / 1e6;
    }, Qt::DirectConnection);
    window->update();
    const bool came = bench::wait_for(state, [&] {
        window->update();
        return at >= 0;
    }, what, 20000);
    QObject::disconnect(sync);
    QObject::disconnect(swap);
    return came ? at : -1;
}

void BM_DashboardFirstOpen(benchmark::State& state) {
    double built = 0, pages = 0, entered = 0, lap = 0, sample = 0, frame = 0;
    for (auto _ : state) {
        SignedInApp a{state.range(0) == 1};
        if (!a.start(state)) return;
        QElapsedTimer clock;
        double built_at = -1, pages_at = -1, entered_at = -1, lap_at = -1, sample_at = -1;
        auto mark = [&](double& at, bool now) {
            if (at < 0 && now) at = double(clock.nsecsElapsed()) / 1e6;
        };
        auto filled = [&] {
            screens::DashboardShell* d = a.dashboard();
            mark(built_at, d != nullptr);
            if (!d) return false;
            mark(pages_at, d->initialized());
            dashboard::AnalysisPage* page = d->current_screen();
            mark(entered_at, page && page->is_visible());
            mark(lap_at, !d->data().selected_laps().empty());
            const bool samples = lap_with_samples(d);
            mark(sample_at, samples);
            const PageState s = page_state(page);
            return page && page->is_visible() && samples && s.gauges > 0 && s.blank == 0;
        };
        auto describe = [&] {
            screens::DashboardShell* d = a.dashboard();
            if (!d) return QStringLiteral("no dashboard");
            const PageState s = page_state(d->current_screen());
            return QStringLiteral("pages %1, entered %2, laps %3, samples %4, gauges %5, blank %6")
                .arg(d->initialized())
                .arg(d->current_screen() && d->current_screen()->is_visible())
                .arg(d->data().selected_laps().size())
                .arg(lap_with_samples(d))
                .arg(s.gauges)
                .arg(s.blank);
        };
        clock.start();
        a.event->row_owner()->select_eventdevice(a.car);
        const double at = ms_to_frame(state, a.app->window(), clock, filled, describe, "the dashboard's filled frame");
        if (at < 0) return;
        state.SetIterationTime(at / 1000);
        frame += at;
        built += built_at;
        pages += pages_at;
        entered += entered_at;
        lap += lap_at;
        sample += sample_at;
        a.app.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    const auto avg = benchmark::Counter::kAvgIterations;
    state.counters["filled_ms"] = benchmark::Counter(frame, avg);
    state.counters["built_ms"] = benchmark::Counter(built, avg);
    state.counters["pages_ms"] = benchmark::Counter(pages, avg);
    state.counters["entered_ms"] = benchmark::Counter(entered, avg);
    state.counters["lap_ms"] = benchmark::Counter(lap, avg);
    state.counters["sample_ms"] = benchmark::Counter(sample, avg);
}
BENCHMARK(BM_DashboardFirstOpen)->ArgName("graphql")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(bench::iterations(3))->UseManualTime();

// Runs the event loop for ms milliseconds.
void run_events_for(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
}

// A press and release of the left button at the middle of item, as the window receives them.
void click(QQuickWindow* window, QQuickItem* item) {
    const QPoint at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mouseClick(window, Qt::LeftButton, {}, at);
}

// The dashboard of the car's competitor open, two of its recorded laps ticked beside its live lap,
// the laps panel closed; flip() clicks the page arrow at the right.
struct FlippingDashboard {
    SignedInApp a{false};
    screens::DashboardShell* d = nullptr;
    QQuickItem* arrow = nullptr;
    size_t page_count = 0;
    bool shot_taken = false;

    bool open(benchmark::State& state) {
        if (!a.start(state)) return false;
        a.event->row_owner()->select_eventdevice(a.car);
        if (!bench::wait_for(state, [&] { return (d = a.dashboard()) && d->initialized() && d->current_screen(); }, "the dashboard"))
            return false;
        // (The live lap's row is left as it is: it is ticked from the start.)
        std::vector<int> lap_rows;
        if (!bench::wait_for(state, [&] {
                lap_rows.clear();
                const auto& rows = d->laps_list()->rows();
                for (size_t i = 0; i < rows.size(); ++i)
                    if (rows[i].kind == dashboard::LapsListViewType::LAP && !rows[i].live) lap_rows.push_back(int(i));
                return lap_rows.size() >= 2;
            }, "the car's laps"))
            return false;
        d->laps_list()->set_lap_ticked(lap_rows[0], true);
        d->laps_list()->set_lap_ticked(lap_rows[1], true);
        if (!bench::wait_for(state, [&] { return d->data().selected_laps().size() >= 3; }, "the ticked laps")) return false;
        d->laps_panel()->hide(true);
        arrow = d->findChild<QQuickItem*>(QStringLiteral("page_next"));
        if (!arrow) {
            state.SkipWithError("no page arrow");
            return false;
        }
        page_count = d->page_collection().screens().size();
        return true;
    }

    // Each page visited once: its first visit builds it and waits for its data.
    bool visit_every_page(benchmark::State& state) {
        for (size_t i = 0; i < page_count; ++i) {
            if (flip(state, nullptr) < 0) return false;
            run_events_for(1500);  // what the first visit asked for comes in
        }
        return true;
    }

    // Milliseconds from the click to the next page's filled frame (-1 when it did not come);
    // slide_end, when given, gets the slide's end.
    double flip(benchmark::State& s, double* slide_end) {
        QQuickWindow* window = a.app->window();
        dashboard::AnalysisPage* from = d->current_screen();
        QElapsedTimer clock;
        double slide_at = -1;
        auto filled = [&] {
            dashboard::AnalysisPage* page = d->current_screen();
            if (page == from || !page || !page->is_visible()) return false;
            if (slide_at < 0 && !d->carousel()->animating()) slide_at = double(clock.nsecsElapsed()) / 1e6;
            const PageState st = page_state(page);
            return !d->carousel()->animating() && st.gauges > 0 && st.blank == 0;
        };
        auto describe = [&] {
            const PageState st = page_state(d->current_screen());
            return QStringLiteral("%1, sliding %2, gauges %3, blank %4")
                .arg(d->current_screen() ? d->current_screen()->dash_name() : QString())
                .arg(d->carousel()->animating())
                .arg(st.gauges)
                .arg(st.blank);
        };
        // The shots of the first counted flip: a frame as it slides, and the filled one.
        QMetaObject::Connection shots;
        if (slide_end && !g_shots.isEmpty() && !shot_taken) {
            shot_taken = true;
            // Grabbed from the event loop after a frame swapped mid-slide (a grab draws a frame
            // of its own, which it cannot do while the window draws).
            shots = QObject::connect(window, &QQuickWindow::frameSwapped, window, [this, window, sliding_saved = false]() mutable {
                if (sliding_saved || !d->carousel()->animating()) return;
                sliding_saved = true;
                QTimer::singleShot(0, window, [window] { window->grabWindow().save(QDir(g_shots).filePath("flip_sliding.png")); });
            }, Qt::QueuedConnection);
        }
        clock.start();
        click(window, arrow);
        const double at = ms_to_frame(s, window, clock, filled, describe, "the next page's filled frame");
        if (shots) {
            QObject::disconnect(shots);
            window->grabWindow().save(QDir(g_shots).filePath("flip_filled.png"));
        }
        if (slide_end) *slide_end = slide_at;
        return at;
    }
};

void BM_DashboardPageFlip(benchmark::State& state) {
    FlippingDashboard f;
    if (!f.open(state) || !f.visit_every_page(state)) return;
    double slide_total = 0;
    for (auto _ : state) {
        double slide_at = -1;
        const double at = f.flip(state, &slide_at);
        if (at < 0) return;
        state.SetIterationTime(at / 1000);
        slide_total += slide_at;
        state.PauseTiming();
        run_events_for(300);
        state.ResumeTiming();
    }
    state.counters["slide_end_ms"] = benchmark::Counter(slide_total, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DashboardPageFlip)->Unit(benchmark::kMillisecond)->Iterations(bench::iterations(20))->UseManualTime();

// The resident memory of this process in MB, once the allocator gave back what it holds free
// (so that what is counted is kept, not slack).
double resident_mb() {
    malloc_trim(0);
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The resident memory of this process by kind, in MB: the allocator's heaps (the main heap and
// the anonymous mappings of the other arenas and of large blocks) and mapped files.
struct ResidentKinds {
    double anonymous = 0, files = 0;
};
ResidentKinds resident_kinds() {
    ResidentKinds k;
    FILE* f = std::fopen("/proc/self/smaps", "r");
    if (!f) return k;
    char line[512];
    bool file_backed = false;
    while (std::fgets(line, sizeof line, f)) {
        unsigned long lo, hi;
        char path[256] = "";
        if (std::sscanf(line, "%lx-%lx %*s %*s %*s %*s %255s", &lo, &hi, path) >= 2 && std::strchr(line, '-') < std::strchr(line, ' ')) {
            file_backed = path[0] == '/';
            continue;
        }
        long kb = 0;
        if (std::sscanf(line, "Rss: %ld kB", &kb) == 1) (file_backed ? k.files : k.anonymous) += double(kb) / 1024.0;
    }
    std::fclose(f);
    return k;
}

// One point of the soak's curve (VELMOR_SOAK_CURVE=1), on standard error: the resident memory
// and its kinds, and the allocator's heaps with what is in use and free in them.
void print_soak_round(int round, size_t flips) {
    const double rss = resident_mb();
    const ResidentKinds kinds = resident_kinds();
    const struct mallinfo2 m = mallinfo2();
    const double heap = double(m.arena + m.hblkhd) / 1048576.0, free = double(m.fordblks) / 1048576.0;
    std::fprintf(stderr, "soak round %d, %zu flips: resident %.1f MB (anonymous %.1f, files %.1f); heaps %.1f MB, in use %.1f, free %.1f\n",
                 round, flips, rss, kinds.anonymous, kinds.files, heap, heap - free, free);
}

// The slope of the least-squares line through the points (x, y).
double fitted_slope(const std::vector<std::pair<double, double>>& points) {
    double mx = 0, my = 0;
    for (const auto& [x, y] : points) mx += x, my += y;
    mx /= double(points.size());
    my /= double(points.size());
    double sxy = 0, sxx = 0;
    for (const auto& [x, y] : points) sxy += (x - mx) * (y - my), sxx += (x - mx) * (x - mx);
    return sxx > 0 ? sxy / sxx : 0;
}

// A dashboard left turning its pages: after a first round of visits (each page built and its data
// come), VELMOR_SOAK_ROUNDS more rounds (default 24) through every page, a flip every 300 ms of
// events. Reported: the resident memory after the first round and at the end, and its growth per
// flip over the later rounds (goal: under 0.1 MB), from those two readings and as the slope of the
// line fitted through the reading after each round (growth_per_flip_fit_MB). One reading differs
// from the next by up to about 10 MB with nothing kept, so the end-to-end figure moves by up to
// 0.05 MB a flip from run to run over 216 flips; the fitted slope by about a third of that.
void BM_DashboardPageSoak(benchmark::State& state) {
    const int asked = qEnvironmentVariableIsSet("VELMOR_SOAK_ROUNDS") ? qEnvironmentVariableIntValue("VELMOR_SOAK_ROUNDS") : 24;
    const int rounds = bench::quick_pass() ? 1 : std::max(1, asked);
    FlippingDashboard f;
    if (!f.open(state) || !f.visit_every_page(state)) return;
    run_events_for(300);
    const double first = resident_mb();
    if (g_soak_curve) print_soak_round(0, 0);
    double last = first;
    size_t flips = 0;
    std::vector<std::pair<double, double>> curve;  // (flips, resident MB) at the end of each round
    for (auto _ : state) {
        for (int r = 0; r < rounds; ++r) {
            for (size_t p = 0; p < f.page_count; ++p) {
                if (f.flip(state, nullptr) < 0) return;
                ++flips;
                run_events_for(300);
            }
            curve.emplace_back(double(flips), resident_mb());
            if (g_soak_curve) print_soak_round(r + 1, flips);
        }
        last = resident_mb();
    }
    state.counters["pages"] = double(f.page_count);
    state.counters["flips"] = double(flips);
    state.counters["rss_first_round_MB"] = first;
    state.counters["rss_end_MB"] = last;
    state.counters["growth_per_flip_MB"] = flips ? (last - first) / double(flips) : 0;
    if (curve.size() > 2) state.counters["growth_per_flip_fit_MB"] = fitted_slope(curve);
}
BENCHMARK(BM_DashboardPageSoak)->Unit(benchmark::kSecond)->Iterations(bench::iterations(1));

}  // namespace

int main(int argc, char** argv) {
    // As the application starts (VELMOR_BENCH_HEAP_AS_IS=1 leaves glibc's own threshold, to compare).
    if (qEnvironmentVariableIntValue("VELMOR_BENCH_HEAP_AS_IS") == 0) velmor::app::keep_large_blocks_mapped();
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    QQuickStyle::setStyle("Material");
    g_trace = qEnvironmentVariableIntValue("VELMOR_BENCH_TRACE") != 0;
    g_soak_curve = qEnvironmentVariableIntValue("VELMOR_SOAK_CURVE") != 0;
    g_shots = qEnvironmentVariable("VELMOR_SHOTS_DIR");
    if (const QStringList wh = qEnvironmentVariable("VELMOR_BENCH_WINDOW").split(QLatin1Char('x')); wh.size() == 2)
        g_window_size = QSize(wh[0].toInt(), wh[1].toInt());
    velmor::set_base_dir(QCoreApplication::applicationDirPath());
    if (!velmor::app::prepare(QCoreApplication::applicationDirPath()).ok) return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
