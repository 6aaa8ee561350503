/*
 * Finds the window and the QML engine that C++ code needs to put items on screen. An engine can be
 * registered on a window, where it is kept in a named child object; creating an item looks that
 * engine up, falls back to the one QML itself knows, and parents the item inside the window.
 * Failures are logged and give null.
 */
#include "uix/host/window_host.h"

#include "core/log.h"
#include "uix/qml_factory.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace velmor::uix {

namespace {

constexpr const char* kEngineHolderName = "velmor_window_qml_engine";

// Owned by its window, so it goes with it. The guarded pointer turns null if the engine is deleted
// first.
class EngineHolder : public QObject {
public:
    EngineHolder(QQuickWindow* window, QQmlEngine* engine) : QObject(window), engine(engine) {
        setObjectName(QLatin1String(kEngineHolderName));
    }
    QPointer<QQmlEngine> engine;
};

}  // namespace

// pct is a fraction, not a percentage: 0.5 in a window 800 high gives 400. Without a window the
// result is 0.
double pct_h(double pct) {
    const QQuickWindow* w = current_window();
    return w ? w->height() * pct : 0;
}

double pct_w(double pct) {
    const QQuickWindow* w = current_window();
    return w ? w->width() * pct : 0;
}

// Prefers the focused window, then the first visible one, then the first hidden one, so a window
// not yet shown can still be found.
QQuickWindow* current_window() {
    if (auto* focused = qobject_cast<QQuickWindow*>(QGuiApplication::focusWindow())) return focused;
    QQuickWindow* any = nullptr;
    for (QWindow* w : QGuiApplication::topLevelWindows()) {
        auto* quick = qobject_cast<QQuickWindow*>(w);
        if (!quick) continue;
        if (quick->isVisible()) return quick;
        if (!any) any = quick;
    }
    return any;
}

void register_qml_engine(QQuickWindow* window, QQmlEngine* engine) {
    if (!window) return;
    auto* holder = window->findChild<EngineHolder*>(QLatin1String(kEngineHolderName), Qt::FindDirectChildrenOnly);
    // Registering again reuses the holder and replaces its engine, so a window does not collect
    // several under one name.
    if (!holder) holder = new EngineHolder(window, engine);
    holder->engine = engine;
}

QQmlEngine* qml_engine_for(QQuickWindow* window) {
    if (!window) return nullptr;
    if (auto* holder = window->findChild<EngineHolder*>(QLatin1String(kEngineHolderName), Qt::FindDirectChildrenOnly)) {
        // A holder whose engine is gone does not end the search; the lookups below still get their
        // turn.
        if (holder->engine) return holder->engine;
    }
    if (QQmlEngine* engine = qmlEngine(window)) return engine;
    if (QQmlEngine* engine = qmlEngine(window->contentItem())) return engine;
    log_error("WindowHost: no QML engine for the window");
    return nullptr;
}

QQuickItem* create_in_window(QQuickWindow* window, const QString& type, QQuickItem* parent_item, const QString& module) {
    if (!window) {
        log_error("WindowHost: no window to put {}.{} in", module, type);
        return nullptr;
    }
    QQmlEngine* engine = qml_engine_for(window);
    // qml_engine_for() has already logged the reason.
    if (!engine) return nullptr;
    QQuickItem* parent = parent_item ? parent_item : window->contentItem();
    return create_qml_item(*engine, module, type, parent);
}

}  // namespace velmor::uix
