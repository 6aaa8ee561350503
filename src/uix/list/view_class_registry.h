#pragma once
// Row classes by name, for the "viewclass" of list records: each layer names the looks it
// offers as rows in a table of its own (Velmor.Uix's is in view_class_registry.cpp; a layer
// above adds its table with register_view_classes), and a row written inline is named with
// register_view_component. The registry is process-wide and lives on the GUI thread.

#include <QString>
#include <span>

class QQmlComponent;
class QQmlEngine;
class QQuickItem;

namespace velmor::uix {

// Names the row classes of a module (a layer's table); a name another module already offers
// keeps that module.
void register_view_classes(const QString& module, std::span<const char* const> names);
// Names a row class made from a component of its own (a row written inline); the component
// must outlive the rows and belong to the engine that makes them. nullptr removes it.
void register_view_component(const QString& name, QQmlComponent* component);
// The module that holds the row class, or empty text when none does.
QString view_class_module(const QString& name);
// Creates a row of the class inside parent (its look and bindings set up); nullptr, logged,
// for a class no module holds.
QQuickItem* create_view_class(QQmlEngine& engine, const QString& name, QQuickItem* parent);

}  // namespace velmor::uix
