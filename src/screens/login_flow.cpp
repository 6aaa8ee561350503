/*
 * Starts the catalogues for the root frame, and supplies a placeholder login that counts checks
 * and shows messages instead of signing in. init_data passes an empty progress callback and logs
 * each outcome; a manager that is null is skipped without holding back the other. check_login and
 * logout touch no login data and show something only when the frame has a window.
 */
#include "screens/login_flow.h"

#include "core/log.h"
#include "screens/app_main_frame.h"
#include "uix/popup/dialogs.h"
#include "uix/text/markup.h"
#include "uix/toast/toast.h"

#include <QQuickWindow>

namespace velmor::screens {

void LoginFlow::init_data(AppMainFrame& frame) {
    if (TrackManager* tracks = frame.track_manager()) {
        tracks->init({}, [] { log_info("AppMainFrame: TrackManger initialized"); },
                     [](const QString& details) { log_error("AppMainFrame: TrackManager failed: {}", details.toStdString()); });
    }
    if (PresetManager* presets = frame.preset_manager()) {
        presets->init({}, [] { log_info("AppMainFrame: PresetManager initialized"); },
                      [](const QString& details) { log_error("AppMainFrame: PresetManager failed: {}", details.toStdString()); });
    }
}

void PlaceholderLoginFlow::check_login(AppMainFrame& frame) {
    // Counted before the window test, so checks() includes calls made while the frame has no
    // window.
    ++checks_;
    log_info("AppMainFrame: the login check is not built yet");
    if (!frame.window()) return;
    uix::ok_popup(QStringLiteral("Sign in"),
                  uix::DialogText(QStringLiteral("Signing in is not built yet. The service screens show "
                                                 "placeholders until it is.")),
                  {}, frame.window());
}

void PlaceholderLoginFlow::logout(AppMainFrame& frame) {
    if (frame.window()) uix::toast(QStringLiteral("Log out"), uix::Toast::kDefaultDuration, frame.window());
}

}  // namespace velmor::screens
