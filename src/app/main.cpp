// The velmor executable: the start-up steps, in order, then the application's run.

#include "app/connection.h"
#include "app/crash_seam.h"
#include "app/environment.h"
#include "app/startup.h"
#include "app/velmor_app.h"
#include "app/velmor_application.h"
#include "app/version.h"
#include "core/log.h"
#include "core/resources.h"
#include "core/threading.h"
#include "gauges/framework/gauge_factory.h"
#include "screens/app_main_frame.h"
#include "screens/app_screen_factory.h"
#include "screens/login_state_flow.h"
#include "screens/setup/setup_view.h"
#include "screens/upload/log_converter_manager.h"
#include "service/api/types/records.h"
#include "service/net/crash_reporter.h"
#include "uix/map/tile_source.h"

#include <QDateTime>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickStyle>
#include <QStandardPaths>
#include <memory>

#include "app/app_plugins.h"

namespace {

// A start that cannot go on: the reason in a window of its own; exit status 1 once closed.
int show_startup_error(const QString& message) {
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Velmor/App/qml/StartupError.qml")));
    const std::unique_ptr<QObject> window(
        component.createWithInitialProperties({{QStringLiteral("message"), message}}));
    if (window)
        QCoreApplication::exec();
    else
        velmor::log_critical("VelmorApp: the start-up error window could not be built: {}", component.errorString());
    return 1;
}

int run(int argc, char* argv[]) {
    using namespace velmor;
    using namespace velmor::app;

    const qint64 started_ms = QDateTime::currentMSecsSinceEpoch();
    // Before the first large block: the page flips' geometry is given back, not kept in the heaps.
    keep_large_blocks_mapped();
    // Crash reports go through our Sentry-protocol client, configured by the sentry.cfg of the
    // base folder or the configuration folder (never the working directory's).
    install_crash_reporting({[](const std::string& v) {
                                 return sentry_init(
                                     v, find_sentry_config(base_dir(), QStandardPaths::writableLocation(
                                                                           QStandardPaths::AppConfigLocation)));
                             },
                             [](const std::string& d) { sentry_handle_description(d); },
                             [](const std::string& d) { return sentry_handle_description(d); },
                             [] { sentry_shutdown(); }});
    // 1. The version and the environment defaults.
    const QString version = QString::fromLatin1(VERSION);
    apply_environment_defaults(version);
    // 2. Toolkit settings: our log handler in front of Qt's; the application object, whose
    // event delivery catches exceptions (CrashHandler, registered in step 12).
    install_log_handler();
    install_fatal_signal_report();
    VelmorGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Velmor"));
    QGuiApplication::setApplicationVersion(version);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    // 3., 4. (credential store back end, graphics back end) concern Windows and macOS.
    // 5. Resources: the base folder, the palette and the channel catalogue.
    const StartupResult start = prepare(QCoreApplication::applicationDirPath());
    if (!start.ok) return show_startup_error(start.message);
    // Converted logs of uploads killed with their process, swept off the GUI thread.
    screens::LogConverterManager::sweep_stale_temp_files_later();
    // 6. The window size is read from the environment when the window is built.
    // 7. The shared widget names are the QML modules' types (imported above); the resize
    // patch is installed on the window by VelmorApp::build.
    // 8. (CA bundle) the service client verifies against the system's bundle.
    // 9. Crash reporting, when configured.
    if (const auto& init = crash_reporting().init) init(version.toStdString());
    // 10. (input) concerns the phones.
    // 11. The connection profile.
    ConnectionParams connection;
    try {
        const ConnectionProfiles profiles = load_deployment();
        connection = _select_velmor_connection(profiles);
        set_default_velmor_url(!connection.api_uri.empty() ? connection.api_uri : profiles.PRODUCTION.api_uri);
    } catch (const std::exception& e) {
        log_critical("VelmorApp: no connection profile: {}", e.what());
        return show_startup_error(QStringLiteral("The deployment settings could not be read:\n%1").arg(e.what()));
    }
    // 12. Exceptions that escape a callback or the GUI loop are reported.
    register_crash_handler();
    // 13. The application object, and its run.
    VelmorApp velmor_app(connection, {.started_ms = started_ms});
    screens::ShellServices services;
    // The map's tiles: the street source is the deployment's; the satellite source comes with
    // every login (its headers carry the login's credentials to the service's own tile host).
    const MapTileSettings tiles = load_map_tiles();
    if (!tiles.street_url.empty()) {
        uix::map::TileSource street;
        street.provider = uix::map::STREET_PROVIDER;
        street.url_template = QString::fromStdString(tiles.street_url);
        street.attribution = QString::fromStdString(tiles.street_attribution);
        uix::map::TileSourceRegistry::instance().register_source(std::move(street));
    }
    screens::LoginStateServices login_services;
    login_services.satellite_tile_url = tiles.satellite_url;
    login_services.satellite_attribution = tiles.satellite_attribution;
    auto tile_source = std::make_shared<gauges::MapTileSource>();
    services.tile_source = tile_source;
    login_services.add_gauge_parameters = [tile_source](const QString& name, const Json& parameters,
                                                        screens::TileHeadersFunction headers) {
        gauges::add_gauge_parameters(*tile_source, name.toStdString(), parameters, std::move(headers));
    };
    services.login = std::make_shared<screens::LoginStateFlow>(std::move(login_services));
    services.setup = std::make_shared<screens::SetupWizardFactory>();
    services.screens = std::make_shared<screens::AppScreenFactory>();
    velmor_app.set_shell_services(services);
    const int code = velmor_app.run();
    if (const auto& shutdown = crash_reporting().shutdown) shutdown();
    return code;
}

}  // namespace

int main(int argc, char* argv[]) {
    try {
        return run(argc, argv);
    } catch (...) {
        // An exception that escaped the run: reported and ended normally when crash reporting
        // is configured, else raised again.
        const std::string description = velmor::describe_current_exception();
        velmor::log_critical("VelmorApp: unhandled exception {}", description);
        if (const auto& handle = velmor::app::crash_reporting().handle_run_exception) {
            if (handle(description)) return 0;
        }
        throw;
    }
}
