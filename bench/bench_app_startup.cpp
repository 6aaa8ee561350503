// Start-up to first frame: the application object, its window with the root frame, the
// registration with the service (the backend probe answered at once by the devservice on
// 127.0.0.1) and the window's first frame.
//
// BM_StartupToFirstFrame starts a whole application in the running process for each iteration
// (the QML types are compiled in, the style and fonts are warm after the first).
// BM_ColdProcessToFirstFrame starts the real executable (the velmor beside this program) as a
// new process for each iteration, on the bench's own platform and display, with a data folder
// of its own whose catalogues an uncounted first start filled, and reads the application's own
// "first frame" log line (login dialog showing): first_frame_ms is that line's figure (from the
// start of main's work), exec_to_frame_ms the time from starting the process to the line
// (loading and linking included).
//
// Run with a platform that draws: QT_QPA_PLATFORM=offscreen, or under Xvfb
// (xvfb-run -a env QT_QPA_PLATFORM=xcb build/bin/bench_app_startup) for the figures the user meets.
#include "app/connection.h"
#include "app/startup.h"
#include "app/velmor_app.h"
#include "core/log.h"
#include "core/resources.h"
#include "devservice/devservice.h"
#include "service/api/registration.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QDir>
#include <QGuiApplication>
#include <QQuickStyle>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include "bench_wait.h"

#include "app/app_plugins.h"
#include "bench_quick.h"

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
        if (!velmor::bench::wait_for(state, [&] { return app->first_frame_ms() >= 0; }, "the first frame")) return;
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
BENCHMARK(BM_StartupToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(velmor::bench::iterations(10));

// The deployment file of the cold starts: the shipped one with every address on the devservice.
bool write_cold_deployment(const QString& path) {
    QFile shipped(QDir(velmor::base_dir()).filePath("resource/deployment.json"));
    if (!shipped.open(QIODevice::ReadOnly)) return false;
    QJsonObject doc = QJsonDocument::fromJson(shipped.readAll()).object();
    const QString site = g_service->base_url().toString();
    for (const char* profile : {"production", "development"}) {
        QJsonObject p = doc.value(profile).toObject();
        p["site_url"] = site + "/";
        p["telemetry_url"] = "ws://127.0.0.1:9/";
        p["graphql_url"] = site + "/graphql/";
        // The shipped live hosts lie off this service's domain, which the reader refuses.
        p.remove("live_hosts");
        doc[profile] = p;
    }
    doc["telemetry_normalizer_url"] = site + "/normalize";
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(QJsonDocument(doc).toJson()) > 0;
}

// One start of the executable: the figure of its "first frame" line and the time from the
// process start to it, or -1 when the line does not come within 60 s.
std::pair<double, double> cold_start(const QProcessEnvironment& env) {
    static const QRegularExpression first_frame(QStringLiteral("VelmorApp: first frame (\\d+) ms after start"));
    QProcess app;
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer clock;
    clock.start();
    app.start(QCoreApplication::applicationDirPath() + "/velmor", {});
    QByteArray output;
    std::pair<double, double> got{-1, -1};
    while (got.first < 0 && clock.elapsed() < 60000 && app.state() != QProcess::NotRunning) {
        app.waitForReadyRead(50);
        output += app.readAll();
        const auto m = first_frame.match(QString::fromUtf8(output));
        if (m.hasMatch()) got = {m.captured(1).toDouble(), double(clock.elapsed())};
    }
    app.terminate();
    if (!app.waitForFinished(5000)) {
        app.kill();
        app.waitForFinished(5000);
    }
    return got;
}

void BM_ColdProcessToFirstFrame(benchmark::State& state) {
    QTemporaryDir home;
    const QString data = home.filePath("data/Velmor");
    QDir().mkpath(data);
    QFile prefs(QDir(data).filePath("prefs.json"));
    if (prefs.open(QIODevice::WriteOnly)) prefs.write(R"({"general_prefs": {"setup": {"setup_enabled": "False"}}})");
    prefs.close();
    const QString deployment = home.filePath("deployment.json");
    if (!write_cold_deployment(deployment)) {
        state.SkipWithError("the shipped deployment file could not be read");
        return;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_DATA_HOME", home.filePath("data"));
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("XDG_CACHE_HOME", home.filePath("cache"));
    env.insert("VELMOR_DEPLOYMENT_FILE", deployment);
    // The first start of a data folder fills its catalogues: not what a start costs after it.
    if (cold_start(env).first < 0) {
        state.SkipWithError("the application showed no first frame");
        return;
    }
    double first_frame_total = 0, exec_total = 0;
    for (auto _ : state) {
        const auto [first_frame, exec] = cold_start(env);
        if (first_frame < 0) {
            state.SkipWithError("the application showed no first frame");
            return;
        }
        first_frame_total += first_frame;
        exec_total += exec;
    }
    state.counters["first_frame_ms"] = benchmark::Counter(first_frame_total, benchmark::Counter::kAvgIterations);
    state.counters["exec_to_frame_ms"] = benchmark::Counter(exec_total, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ColdProcessToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(velmor::bench::iterations(6))->UseRealTime();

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
