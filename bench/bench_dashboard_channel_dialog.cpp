// What the Customize Channel dialog costs a dashboard's first open when its first gauge host
// builds it: BM_FirstChannelDialogBuild builds it in a fresh window whose engine has already
// built a gauge host's look (the modules loaded, as on a dashboard), BM_CachedChannelDialogLookup
// is what every later host pays (the cache answers). first_ms: the process's first build, when
// the dialog's looks are compiled as well.
#include "core/resources.h"
#include "dashboard/dashboard_plugins.h"
#include "dashboard/editors/channel_customize_dialog.h"
#include "dashboard/host/channel_analysis_widget.h"
#include "uix/host/window_host.h"
#include "uix/popup/popup_cache.h"
#include "uix/qml_factory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <benchmark/benchmark.h>
#include <memory>
#include "bench_quick.h"

using namespace velmor;

namespace {

struct DialogWindow {
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window = std::make_unique<QQuickWindow>();
    DialogWindow() {
        engine.addImportPath(QStringLiteral("qrc:/"));
        window->resize(1280, 800);
        uix::register_qml_engine(window.get(), &engine);
        // A host's look first, as on a dashboard page.
        delete uix::make_with_look<dashboard::ChannelAnalysisWidget>(&engine, QStringLiteral("Velmor.Dashboard"),
                                                                     QStringLiteral("ChannelAnalysisWidget"),
                                                                     window->contentItem());
    }
    ~DialogWindow() {
        uix::PopupCache::instance().remove(dashboard::ChannelAlertsPopup::CACHE_KEY);
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

void BM_FirstChannelDialogBuild(benchmark::State& state) {
    double first_ms = -1;  // the process's first build: its looks compiled too
    for (auto _ : state) {
        state.PauseTiming();
        auto w = std::make_unique<DialogWindow>();
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        auto* popup = dashboard::build_alerts_editor_popup(w->window.get());
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        if (first_ms < 0) first_ms = double(t.nsecsElapsed()) / 1e6;
        if (!popup) state.SkipWithError("the dialog could not be built");
        state.PauseTiming();
        w.reset();
        state.ResumeTiming();
    }
    state.counters["first_ms"] = first_ms;
}

void BM_CachedChannelDialogLookup(benchmark::State& state) {
    DialogWindow w;
    dashboard::build_alerts_editor_popup(w.window.get());
    for (auto _ : state) benchmark::DoNotOptimize(dashboard::build_alerts_editor_popup(w.window.get()));
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && !qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    velmor::set_base_dir(QCoreApplication::applicationDirPath());
    benchmark::RegisterBenchmark("BM_FirstChannelDialogBuild", BM_FirstChannelDialogBuild)
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench::iterations(20));
    benchmark::RegisterBenchmark("BM_CachedChannelDialogLookup", BM_CachedChannelDialogLookup)->Unit(benchmark::kNanosecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
