#pragma once
// Screenshot tests: the folder their PNGs go to (VELMOR_SHOTS_DIR; the tests skip without it), the
// application's dark Material window, and one saved picture. Run them under a real OpenGL
// platform: xvfb-run -a env VELMOR_SHOTS_DIR=/tmp/velmor-shots QT_QPA_PLATFORM=xcb <test>.
#include <QByteArray>
#include <QDebug>
#include <QDir>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QString>
#include <memory>

namespace velmor::testing {

// The folder named by VELMOR_SHOTS_DIR, made when missing; empty text when the variable is unset.
inline QString shots_dir() {
    const QString dir = qEnvironmentVariable("VELMOR_SHOTS_DIR");
    if (!dir.isEmpty()) QDir().mkpath(dir);
    return dir;
}

// A window like the application's: Material dark, BlueGrey and Red, the background colour, with
// the QML items of body inside and the modules of imports (whole import lines) at hand.
inline std::unique_ptr<QQuickWindow> material_window(QQmlEngine& engine, QSize size,
                                                     const QByteArray& body = {}, const QByteArray& imports = {}) {
    QQmlComponent c(&engine);
    c.setData("import QtQuick\nimport QtQuick.Controls\nimport QtQuick.Controls.Material\n" + imports +
                  "\nApplicationWindow {\n"
                  "    visible: true\n"
                  "    title: 'Velmor'\n"
                  "    Material.theme: Material.Dark\n"
                  "    Material.primary: Material.BlueGrey\n"
                  "    Material.accent: Material.Red\n"
                  "    color: '#151515'\n" +
                  body + "\n}\n",
              QUrl("qrc:/shots/Window.qml"));
    auto* w = qobject_cast<QQuickWindow*>(c.create());
    if (!w) {
        qWarning() << c.errorString();
        return nullptr;
    }
    w->resize(size);
    return std::unique_ptr<QQuickWindow>(w);
}

// Saves what the window shows as <dir>/<name>.png; false when nothing could be grabbed or saved.
inline bool save_shot(QQuickWindow* w, const QString& dir, const QString& name) {
    const QImage image = w->grabWindow();
    return !image.isNull() && image.save(QDir(dir).filePath(name + ".png"));
}

}  // namespace velmor::testing
