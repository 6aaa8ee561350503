#pragma once
// A look shown in a window, for the tests of the QML layers (include only where a QML layer is
// linked): a QQuickWindow and the QML engine that builds looks for it, which finds the QML
// modules in the resources (qrc:/, as the application's engine does). The window is either a
// plain QQuickWindow or, for screenshots, a window like the application's (material()). A look
// is created in it by module and name; exposed() shows it and waits until it is on screen.
#include "uix/host/picture_network.h"
#include "uix/host/window_host.h"
#include "uix/qml_factory.h"

#include <QByteArray>
#include <QColor>
#include <QCoreApplication>
#include <QDebug>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QString>
#include <QUrl>
#include "support/qtest_lean.h"
#include <memory>

namespace velmor::testing {

class LookWindow {
public:
    // A plain window of that size on the application's background colour, shown at once.
    explicit LookWindow(QSize size = {1200, 675}) {
        engine.addImportPath(QStringLiteral("qrc:/"));
        uix::install_picture_network(engine);
        window = std::make_unique<QQuickWindow>();
        window->resize(size);
        window->setColor(QColor("#151515"));
        uix::register_qml_engine(window.get(), &engine);
        window->show();
    }

    // A window like the application's: Material dark, BlueGrey and Red, the background colour,
    // with the QML items of body inside and the modules of imports (whole import lines) at hand.
    // get() is null (the QML errors logged) when body does not build.
    static std::unique_ptr<LookWindow> material(QSize size, const QByteArray& body = {}, const QByteArray& imports = {}) {
        std::unique_ptr<LookWindow> w(new LookWindow(Empty{}));
        QQmlComponent c(&w->engine);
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
        w->window.reset(qobject_cast<QQuickWindow*>(c.create()));
        if (!w->window) {
            qWarning() << c.errorString();
            return w;
        }
        w->window->resize(size);
        uix::register_qml_engine(w->window.get(), &w->engine);
        return w;
    }

    ~LookWindow() {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    LookWindow(const LookWindow&) = delete;
    LookWindow& operator=(const LookWindow&) = delete;

    QQuickWindow* get() const { return window.get(); }
    QQuickItem* content() const { return window->contentItem(); }

    // The look of type from module, created in the window's content (null, logged, when it cannot be built).
    QQuickItem* add(const QString& module, const QString& type) {
        return uix::create_qml_item(engine, module, type, window->contentItem());
    }
    template <typename T>
    T* add(const QString& module, const QString& type) {
        return qobject_cast<T*>(add(module, type));
    }

    // The QML body (QtQuick and Velmor.Uix.Impl as U imported) built in the window's content and
    // owned by it; null, with c's errors, when it does not build.
    QQuickItem* add_uix_body(QQmlComponent& c, const QString& body) {
        c.setData(("import QtQuick\nimport Velmor.Uix.Impl as U\n" + body).toUtf8(), QUrl("qrc:/tests/Body.qml"));
        auto* root = qobject_cast<QQuickItem*>(c.create());
        if (!root) return nullptr;
        root->setParent(window->contentItem());
        root->setParentItem(window->contentItem());
        return root;
    }

    // Whether the window's renderer draws custom geometry and materials (the software renderer
    // draws none).
    bool draws_custom_nodes() const {
        return window->rendererInterface()->graphicsApi() != QSGRendererInterface::Software;
    }

    // Shows the window and waits until it is exposed; false when it never is.
    [[nodiscard]] bool exposed() {
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }

    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;

private:
    struct Empty {};
    explicit LookWindow(Empty) {
        engine.addImportPath(QStringLiteral("qrc:/"));
        uix::install_picture_network(engine);
    }
};

}  // namespace velmor::testing
