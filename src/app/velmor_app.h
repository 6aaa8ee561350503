#pragma once
// The application object: for the whole run it owns the settings (with the preference store
// and the channel catalogue), the two catalogues, the hover manager and the root frame in its
// window. Life cycle: constructor, build() (the window with the root frame), on_start()
// (registration with the service, which probes the backend), the event loop, on_stop().

#include "app/connection.h"
#include "app/environment.h"

#include "screens/app_main_frame.h"

#include <QObject>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <memory>

namespace velmor {
class SystemSettings;
}

namespace velmor::uix {
class HoverManager;
}

namespace velmor {
class PresetManager;
class TrackManager;
}  // namespace velmor

namespace velmor::app {

struct AppOptions {
    // The per-user data folder; empty: the platform's data folder of the application.
    QString user_data_dir;
    // The window's size; empty: initial_window_size().
    QSize window_size;
    // When the process started (QDateTime::currentMSecsSinceEpoch()); 0: when the object was
    // built. The time to the first frame is logged from it.
    qint64 started_ms = 0;
};

class VelmorApp : public QObject {
    Q_OBJECT
public:
    static constexpr const char* VERSION = "0.8.1";
    static constexpr const char* app_key = "quorvane.VelmorApp";

    // Keeps the profile, makes the hover manager, the palette (done by the window-less start),
    // the settings (which start loading the preference file on a worker), the config sections
    // "user_prefs" and "setup", and the catalogues. Errors of the channel catalogue pass on.
    explicit VelmorApp(ConnectionParams params, AppOptions options = {}, QObject* parent = nullptr);
    ~VelmorApp() override;

    // The window with the root frame (Material dark, the theme values, the icon). Returns the
    // frame, or null when the window could not be built (logged).
    screens::AppMainFrame* build();
    // After build, before the event loop: hover manager, start_ready, registration of the
    // application with the service client (blocks for the backend probe, at most 2 s).
    void on_start();
    void on_stop();
    void on_resume();

    // build, on_start, the event loop, on_stop. Returns the loop's exit code.
    int run();

    // The drawing area inside the root frame's padding: (x, y from the bottom, width, height).
    RenderingCoords get_app_rendering_coords() const;

    const ConnectionParams connnection_params;
    const QString base_dir;
    QString user_data_dir() const { return user_data_dir_; }
    SystemSettings* settings() const { return settings_.get(); }
    TrackManager* track_manager() const { return track_manager_.get(); }
    PresetManager* preset_manager() const { return preset_manager_.get(); }
    uix::HoverManager* hover_manager() const { return hover_manager_.get(); }
    screens::AppMainFrame* main_frame() const { return main_frame_; }
    QQuickWindow* window() const { return window_; }
    QQmlApplicationEngine& engine() { return engine_; }
    bool start_ready() const { return start_ready_; }
    bool permissions_calledback() const { return permissions_calledback_; }
    // Milliseconds from the start to the window's first frame; -1 before it.
    qint64 first_frame_ms() const { return first_frame_ms_; }

    // Set by the login flow.
    QPointer<QObject> velmor;
    QPointer<QObject> velmor_account;

    // The seams of the root frame (placeholders where empty); set before build().
    void set_shell_services(const screens::ShellServices& services);

private:
    AppOptions options_;
    QString user_data_dir_;
    std::unique_ptr<uix::HoverManager> hover_manager_;
    std::unique_ptr<SystemSettings> settings_;
    std::unique_ptr<TrackManager> track_manager_;
    std::unique_ptr<PresetManager> preset_manager_;
    std::unique_ptr<screens::ShellServices> services_;
    QQmlApplicationEngine engine_;
    QPointer<QQuickWindow> window_;
    QPointer<screens::AppMainFrame> main_frame_;
    bool start_ready_ = false;
    bool permissions_calledback_ = false;
    qint64 first_frame_ms_ = -1;
};

}  // namespace velmor::app
