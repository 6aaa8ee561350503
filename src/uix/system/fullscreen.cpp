#include "uix/system/fullscreen.h"

#include "core/log.h"
#include "core/utils.h"
#include "uix/host/window_host.h"

#include <QQuickWindow>

namespace velmor::uix {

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
    if (enable) window->showFullScreen();
    else window->showNormal();
}

}  // namespace velmor::uix
