#pragma once
// Where C++ code puts the toolkit's QML-built items: the current window and the QML engine that
// builds looks for it.

#include <QString>

class QQmlEngine;
class QQuickItem;
class QQuickWindow;

namespace velmor::uix {

// The application's current window: the focused QQuickWindow, else the first visible one,
// else any. nullptr when there is none.
QQuickWindow* current_window();

// pct of the current window's height or width (0 without a window).
double pct_h(double pct);
double pct_w(double pct);

// Tells which engine builds looks for a window that was not itself made by QML (a C++
// QQuickWindow); a window made by QML (the application's window) needs no registration.
void register_qml_engine(QQuickWindow* window, QQmlEngine* engine);

// The engine for window: the registered one, else the engine that made the window or its
// content. nullptr (logged) when there is none.
QQmlEngine* qml_engine_for(QQuickWindow* window);

// Builds the look of type (from module Velmor.Uix unless given) for window: its parent item
// (visual and object parent) is parent_item, or the window's content item when none, set
// before the look's bindings are evaluated. nullptr (logged) when it cannot be built.
QQuickItem* create_in_window(QQuickWindow* window, const QString& type, QQuickItem* parent_item = nullptr,
                             const QString& module = QStringLiteral("Velmor.Uix"));

}  // namespace velmor::uix
