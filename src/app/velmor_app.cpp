#include "app/velmor_app.h"

#include "core/color.h"
#include "core/log.h"
#include "core/prefs.h"
#include "core/resources.h"
#include "core/system_settings.h"
#include "core/theme.h"
#include "screens/app_main_frame.h"
#include "screens/seams/alert_rules.h"
#include "screens/seams/catalogues.h"
#include "screens/seams/hover_manager.h"
#include "service/api/registration.h"
#include "uix/host/window_host.h"
#include "uix/system/window_patch.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QQmlContext>
#include <QQuickWindow>
#include <QStandardPaths>

namespace velmor::app {

namespace {

QString hex_color(const char* hex) { return QStringLiteral("#") + QLatin1String(hex); }

QString rgba_hex(const Rgba& c) {
    return QColor::fromRgbF(static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]),
                            static_cast<float>(c[3]))
        .name(QColor::HexArgb);
}

// The theme values every screen reads, for QML.
QVariantMap theme_values() {
    QVariantMap t;
    t[QStringLiteral("default_accent_color")] = hex_color(theme::default_accent_color);
    t[QStringLiteral("default_button_color")] = hex_color(theme::default_button_color);
    t[QStringLiteral("default_background_color")] = hex_color(theme::default_background_color);
    t[QStringLiteral("default_foreground_color")] = hex_color(theme::default_foreground_color);
    t[QStringLiteral("secondary_foreground_color")] = hex_color(theme::secondary_foreground_color);
    t[QStringLiteral("default_items_bg_color")] = hex_color(theme::default_items_bg_color);
    t[QStringLiteral("default_items_icon_color")] = hex_color(theme::default_items_icon_color);
    t[QStringLiteral("default_items_bg_hover_color")] = rgba_hex(
        adjust_brightness(get_color_from_hex(theme::default_items_bg_color), theme::items_hover_brightening));
    return t;
}

std::optional<std::string> non_empty(const std::string& text) {
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

}  // namespace

VelmorApp::VelmorApp(ConnectionParams params, AppOptions options, QObject* parent)
    : QObject(parent), connnection_params(std::move(params)), base_dir(velmor::base_dir()), options_(std::move(options)) {
    // 1. The profile (kept above), the hover manager, the base folder.
    hover_manager_ = std::make_unique<screens::HoverManagerSeam>();
    user_data_dir_ = options_.user_data_dir.isEmpty()
                         ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                         : options_.user_data_dir;
    QDir().mkpath(user_data_dir_);
    if (options_.started_ms == 0) options_.started_ms = QDateTime::currentMSecsSinceEpoch();
    // 2. (soft keyboard) and 4. (orientation) concern the phones only.
    // 3. The palette was read by the window-less start (app::prepare) before anything else.
    // 5. The settings; the preference file starts loading on the store's worker.
    settings_ = std::make_unique<SystemSettings>(
        user_data_dir_, base_dir, VelmorUserPrefs::factory(std::make_shared<screens::RawAlertRuleCodec>()));
    settings_->userPrefs->init_pref_section("user_prefs");
    settings_->userPrefs->init_pref_section("setup");
    // 6. The catalogues.
    const QString data_dir = settings_->get_default_data_dir();
    track_manager_ = std::make_unique<screens::EmptyTrackCatalogue>(data_dir, base_dir);
    preset_manager_ = std::make_unique<screens::EmptyPresetCatalogue>(data_dir, base_dir);
    services_ = std::make_unique<screens::ShellServices>();
}

VelmorApp::~VelmorApp() {
    // The window and its screens go before the objects they point at.
    if (window_) delete window_.data();
    engine_.clearComponentCache();
}

void VelmorApp::set_shell_services(const screens::ShellServices& services) { *services_ = services; }

screens::AppMainFrame* VelmorApp::build() {
    // 1. The theme: Material dark, BlueGrey and Red (in Main.qml), and the theme values.
    engine_.addImportPath(QStringLiteral("qrc:/"));
    const QSize size = options_.window_size.isEmpty() ? initial_window_size() : options_.window_size;
    engine_.rootContext()->setContextProperty(QStringLiteral("velmorWindowSize"), size);
    engine_.rootContext()->setContextProperty(QStringLiteral("velmorTheme"), theme_values());
    engine_.load(QUrl(QStringLiteral("qrc:/Velmor/App/qml/Main.qml")));
    const auto roots = engine_.rootObjects();
    window_ = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(roots.first());
    if (!window_) {
        log_critical("VelmorApp: the main window could not be built");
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
