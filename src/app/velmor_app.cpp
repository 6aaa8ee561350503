#include "app/velmor_app.h"

#include "core/log.h"
#include "core/prefs.h"
#include "core/resources.h"
#include "core/system_settings.h"
#include "screens/app_main_frame.h"
#include "dashboard/alerts/alertrules.h"
#include "service/api/registration.h"
#include "service/presets/preset_manager.h"
#include "service/tracks/track_manager.h"
#include "uix/host/picture_network.h"
#include "uix/behaviors/hover_behavior.h"
#include "uix/host/window_host.h"
#include "uix/system/fullscreen.h"
#include "uix/system/window_patch.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QScreen>
#include <QStandardPaths>

namespace velmor::app {

namespace {

std::optional<std::string> non_empty(const std::string& text) {
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

}  // namespace

VelmorApp::VelmorApp(ConnectionParams params, AppOptions options, QObject* parent)
    : QObject(parent), connnection_params(std::move(params)), base_dir(velmor::base_dir()), options_(std::move(options)) {
    // 1. The profile (kept above), the hover manager, the base folder.
    hover_manager_ = std::make_unique<uix::HoverManager>();
    user_data_dir_ = options_.user_data_dir.isEmpty()
                         ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                         : options_.user_data_dir;
    QDir().mkpath(user_data_dir_);
    if (options_.started_ms == 0) options_.started_ms = QDateTime::currentMSecsSinceEpoch();
    // 2. (soft keyboard) and 4. (orientation) concern the phones only.
    // 3. The palette was read by the window-less start (app::prepare) before anything else.
    // 5. The settings; the preference file starts loading on the store's worker.
    settings_ = std::make_unique<SystemSettings>(
        user_data_dir_, base_dir, VelmorUserPrefs::factory(std::make_shared<dashboard::AlertRuleCollectionCodec>()));
    settings_->userPrefs->init_pref_section("user_prefs");
    settings_->userPrefs->init_pref_section("setup");
    // Leaving full screen goes back to the mode the "graphics" section names.
    uix::set_full_screen_settings(settings_->userPrefs.get());
    // 6. The catalogues.
    const QString data_dir = settings_->get_default_data_dir();
    track_manager_ = std::make_unique<TrackManager>(data_dir, base_dir);
    preset_manager_ = std::make_unique<PresetManager>(data_dir, base_dir);
    services_ = std::make_unique<screens::ShellServices>();
}

VelmorApp::~VelmorApp() {
    // The window and its screens go before the objects they point at.
    if (window_) delete window_.data();
    engine_.clearComponentCache();
}

void VelmorApp::set_shell_services(const screens::ShellServices& services) { *services_ = services; }

screens::AppMainFrame* VelmorApp::build() {
    // 1. The theme: Material dark, BlueGrey and Red, on the theme background (in Main.qml).
    engine_.addImportPath(QStringLiteral("qrc:/"));
    // Pictures named by service records are fetched under the connection rule, bounded.
    uix::install_picture_network(engine_);
    QSize size = options_.window_size;
    if (size.isEmpty()) {
        // The first window opens whole on the screen it opens on.
        const QScreen* screen = QGuiApplication::primaryScreen();
        size = fitted_window_size(initial_window_size(), screen ? screen->availableSize() : QSize());
    }
    // The window is ours (the destructor deletes it before the engine).
    QQmlComponent component(&engine_, QUrl(QStringLiteral("qrc:/Velmor/App/qml/Main.qml")));
    QObject* root = component.createWithInitialProperties({{QStringLiteral("window_size"), size}});
    window_ = qobject_cast<QQuickWindow*>(root);
    if (!window_) {
        delete root;
        log_critical("VelmorApp: the main window could not be built: {}", component.errorString());
        return nullptr;
    }
    uix::register_qml_engine(window_, &engine_);
    connect(
        window_, &QQuickWindow::frameSwapped, this,
        [this] {
            first_frame_ms_ = QDateTime::currentMSecsSinceEpoch() - options_.started_ms;
            log_info("VelmorApp: first frame {} ms after start", first_frame_ms_);
        },
        Qt::SingleShotConnection);
    // 2. The window icon.
    const QString icon = resource_find(QStringLiteral("images/app_icon_256x256.png"));
    if (!icon.isEmpty()) window_->setIcon(QIcon(icon));
    // 3. The root frame.
    main_frame_ = window_->findChild<screens::AppMainFrame*>(QStringLiteral("main_frame"));
    if (!main_frame_) {
        log_critical("VelmorApp: the main window has no root frame");
        return nullptr;
    }
    // The root frame is laid out once resizing pauses.
    uix::apply_window_patch(window_, main_frame_);
    screens::FrameParams params;
    params.connection_params = connnection_params;
    params.user_data_dir = user_data_dir_;
    params.base_dir = base_dir;
    params.track_manager = track_manager_.get();
    params.preset_manager = preset_manager_.get();
    params.settings = settings_.get();
    main_frame_->init(params, *services_);
    // 4. (storage permissions) concerns Android only.
    return main_frame_;
}

void VelmorApp::on_start() {
    hover_manager_->register_window(window_);
    start_ready_ = true;
    // The backend: with "auto" the service's status answer decides, once for the run.
    set_deployment_token_hosts(connnection_params.token_hosts);
    register_velmor_application(connnection_params.app_id, connnection_params.app_secret,
                                non_empty(connnection_params.api_uri), connnection_params.backend,
                                connnection_params.graphql_uri);
}

void VelmorApp::on_stop() { hover_manager_->unregister_window(); }

void VelmorApp::on_resume() {}

int VelmorApp::run() {
    if (!build()) return 2;
    on_start();
    connect(qApp, &QCoreApplication::aboutToQuit, this, &VelmorApp::on_stop);
    return QCoreApplication::exec();
}

RenderingCoords VelmorApp::get_app_rendering_coords() const {
    const QSize size = window_ ? window_->size() : initial_window_size();
    return rendering_coords(size, main_frame_ ? main_frame_->app_padding() : QList<qreal>{0, 0, 0, 0});
}

}  // namespace velmor::app
