/*
 * Maps the stored full screen setting to window flags and a show call. enable_full_screen_mode
 * resolves the window, turns mobile platforms away and hands on to enable_full_screen or
 * disable_full_screen, which both end in apply_window_mode. Disabling reads the setting afresh
 * each time, so with "1" stored the window stays in full screen.
 */
#include "uix/system/fullscreen.h"

#include "core/log.h"
#include "core/prefs.h"
#include "core/utils.h"
#include "uix/host/window_host.h"

#include <QPointer>
#include <QQuickWindow>

namespace velmor::uix {

namespace {

QPointer<UserPrefs> g_settings;  // cleared when the store goes

}  // namespace

WindowMode window_mode_for_setting(const std::string& value) {
    if (value == "fake") return WindowMode::Borderless;
    if (value == "auto" || value == "1") return WindowMode::FullScreen;
    return WindowMode::Windowed;
}

void set_full_screen_settings(UserPrefs* prefs) { g_settings = prefs; }

std::string configured_full_screen() {
    // A destroyed store leaves the QPointer null, so this answers "0", which
    // window_mode_for_setting turns into Windowed.
    if (!g_settings || !g_settings->config().has_section("graphics")) return "0";
    return g_settings->get_pref("graphics", "fullscreen", "0").value_or("0");
}

void apply_window_mode(QWindow* window, WindowMode mode) {
    if (!window) return;
    // Borderless is the normal window state plus the frameless hint; the other two modes clear the
    // hint, so leaving Borderless brings the frame back.
    const bool frameless = mode == WindowMode::Borderless;
    if (window->flags().testFlag(Qt::FramelessWindowHint) != frameless)
        window->setFlag(Qt::FramelessWindowHint, frameless);
    if (mode == WindowMode::FullScreen) window->showFullScreen();
    else window->showNormal();
}

void enable_full_screen(QWindow* window) { apply_window_mode(window, WindowMode::FullScreen); }

void disable_full_screen(QWindow* window) {
    apply_window_mode(window, window_mode_for_setting(configured_full_screen()));
}

void enable_full_screen_mode(bool enable, QWindow* window) {
    if (!window) window = current_window();
    if (!window) {
        log_warning("FullScreen: no window");
        return;
    }
    if (is_mobile_platform()) {
        log_warning("FullScreen: immersive mode is not available on this platform build");
        return;
    }
    if (enable) enable_full_screen(window);
    else disable_full_screen(window);
}

}  // namespace velmor::uix
