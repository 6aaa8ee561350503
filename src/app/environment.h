#pragma once
// The process environment and window settings prepared before the window exists.

#include <QSize>
#include <QString>

namespace velmor::app {

// Fills, only where unset: VELMOR_NATIVE_AUTH_APP_ID = "velmor_app",
// VELMOR_NATIVE_AUTH_APP_VERSION = version. The attestation secret
// (VELMOR_NATIVE_AUTH_SECRET, else VELMOR_APP_VELMOR_NATIVE_AUTH_SECRET) is taken into the
// process (take_native_auth_secret) and both variables leave the environment, so that no
// child process inherits them.
// The process is made not dumpable (Linux): a crash leaves no core file, and no other
// process of the user may trace it or read its memory, which holds the login token and the
// secret.
void apply_environment_defaults(const QString& version);

// 1200 x 675; 500 x 888 (phone-shaped) when the variable "phone" is present, whatever its value.
QSize initial_window_size();

// The first window's size on a screen whose free area is available: the wanted size, each side
// cut to the screen's so the window opens whole (an empty available size cuts nothing).
QSize fitted_window_size(QSize wanted, QSize available);

// The drawing area inside padding [left, top, right, bottom] of a window: (x, y, width,
// height) with y measured from the bottom (y = bottom padding).
struct RenderingCoords {
    double x = 0, y = 0, width = 0, height = 0;
    bool operator==(const RenderingCoords&) const = default;
};
RenderingCoords rendering_coords(QSize window, const QList<qreal>& padding);

}  // namespace velmor::app
