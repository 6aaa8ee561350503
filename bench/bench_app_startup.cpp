// Start-up to first frame: the application object, its window with the root frame, the
// registration with the service (the backend probe answered at once by the devservice on
// 127.0.0.1) and the window's first frame. Each iteration starts a whole application in the
// running process (the QML types are compiled in, the style and fonts are warm after the first).
// Run with a platform that draws: QT_QPA_PLATFORM=offscreen (or xcb under Xvfb).
#include "app/connection.h"
#include "app/startup.h"
#include "app/velmor_app.h"
#include "core/log.h"
#include "core/resources.h"
#include "devservice/devservice.h"
#include "service/api/registration.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QQuickStyle>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "app/app_plugins.h"

namespace {

velmor::dev::DevServiceThread* g_service = nullptr;

velmor::app::ConnectionParams devservice_profile() {
    const std::string site = g_service->base_url().toString().toStdString() + "/";
    return velmor::app::ConnectionParams(std::string(64, 'a'), "", site, "ws://127.0.0.1:9/", std::nullopt, "auto");
}

void BM_StartupToFirstFrame(benchmark::State& state) {
    QTemporaryDir data;
    data.setAutoRemove(true);
    QFile prefs(QDir(data.path()).filePath("prefs.json"));
    if (prefs.open(QIODevice::WriteOnly)) prefs.write(R"({"general_prefs": {"setup": {"setup_enabled": "False"}}})");
    prefs.close();
    double first_frame_total_ms = 0;
    for (auto _ : state) {
        const qint64 started = QDateTime::currentMSecsSinceEpoch();
        velmor::unregister_velmor_application();
        auto app = std::make_unique<velmor::app::VelmorApp>(devservice_profile(),
                                                            velmor::app::AppOptions{.user_data_dir = data.path(),
                                                                                    .started_ms = started});
        if (!app->build()) {
            state.SkipWithError("the window could not be built");
            return;
        }
        app->on_start();
        while (app->first_frame_ms() < 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        first_frame_total_ms += double(app->first_frame_ms());
        state.PauseTiming();
        app.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    // The mean over the iterations.
    state.counters["first_frame_ms"] = benchmark::Counter(first_frame_total_ms, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_StartupToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    QQuickStyle::setStyle("Material");
    velmor::set_base_dir(QCoreApplication::applicationDirPath());
    if (!velmor::app::prepare(QCoreApplication::applicationDirPath()).ok) return 1;
    velmor::dev::DevServiceThread service;
    g_service = &service;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_service = nullptr;
    return 0;
}
