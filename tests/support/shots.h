#pragma once
// Screenshot tests: the folder their PNGs go to (VELMOR_SHOTS_DIR; the tests skip without it) and
// one saved picture; the window is LookWindow::material() (support/look_window.h). Run them under
// a real OpenGL platform: xvfb-run -a env VELMOR_SHOTS_DIR=/tmp/velmor-shots QT_QPA_PLATFORM=xcb <test>.
#include <QDir>
#include <QImage>
#include <QQuickWindow>
#include <QString>

namespace velmor::testing {

// The folder named by VELMOR_SHOTS_DIR, made when missing; empty text when the variable is unset.
inline QString shots_dir() {
    const QString dir = qEnvironmentVariable("VELMOR_SHOTS_DIR");
    if (!dir.isEmpty()) QDir().mkpath(dir);
    return dir;
}

// Saves what the window shows as <dir>/<name>.png; false when nothing could be grabbed or saved.
inline bool save_shot(QQuickWindow* w, const QString& dir, const QString& name) {
    const QImage image = w->grabWindow();
    return !image.isNull() && image.save(QDir(dir).filePath(name + ".png"));
}

}  // namespace velmor::testing
