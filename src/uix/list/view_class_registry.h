#pragma once
// Row classes by name, for the "viewclass" of list records and menu rows: a name is a QML type
// of one of the registered modules (Velmor.Uix first; each layer above adds its own module
// with register_view_module) or a name given its own module with register_view_class. The
// registry is process-wide and lives on the GUI thread.

#include <QString>

class QQmlComponent;
class QQmlEngine;
class QQuickItem;

namespace velmor::uix {

// Adds a module searched for row classes, after those registered before.
void register_view_module(const QString& module);
// Names a row class of a module (it wins over the module search).
void register_view_class(const QString& name, const QString& module);
// Names a row class made from a component of its own (a row written inline); the component
// must outlive the rows and belong to the engine that makes them. nullptr removes it.
void register_view_component(const QString& name, QQmlComponent* component);
// The module that holds the row class, or empty text when none does.
QString view_class_module(const QString& name);
// Creates a row of the class inside parent (its look and bindings set up); nullptr, logged,
// for a class no module holds.
QQuickItem* create_view_class(QQmlEngine& engine, const QString& name, QQuickItem* parent);

}  // namespace velmor::uix
