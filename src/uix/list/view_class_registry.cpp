/*
 * Turns a row class name into a live item. Components registered by name are looked up first, then
 * the table of modules, whose classes are made by create_qml_item. Both tables sit in one
 * process-wide object.
 */
#include "uix/list/view_class_registry.h"

#include "core/log.h"
#include "uix/qml_factory.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QHash>
#include <QQuickItem>

namespace velmor::uix {

namespace {

// The looks of Velmor.Uix that list records and recycling lists name as their rows.
constexpr const char* kUixRowClasses[] = {
    "OneLineListItem", "IconListItem", "HorizontalIconButton", "TextureIcon", "SelectableTrackViewItem",
    "FieldLabel",      "HLineSeparator", "ButtonBoxLayout",
};

struct ViewClassTable {
    ViewClassTable() {
        for (const char* name : kUixRowClasses) named.insert(QLatin1String(name), QStringLiteral("Velmor.Uix"));
    }
    QHash<QString, QString> named;
    // A QPointer reads null once its component is destroyed, and the name then falls through to
    // the modules.
    QHash<QString, QPointer<QQmlComponent>> components;
};

ViewClassTable& view_class_table() {
    // Built on first use, so a registration made during static initialisation finds the built-in
    // names already in place.
    static ViewClassTable table;
    return table;
}

}  // namespace

void register_view_classes(const QString& module, std::span<const char* const> names) {
    ViewClassTable& t = view_class_table();
    for (const char* name : names) {
        const QString key = QLatin1String(name);
        if (!t.named.contains(key)) t.named.insert(key, module);
    }
}

void register_view_component(const QString& name, QQmlComponent* component) {
    ViewClassTable& t = view_class_table();
    if (component) t.components.insert(name, component);
    else t.components.remove(name);
}

QString view_class_module(const QString& name) { return view_class_table().named.value(name); }

QQuickItem* create_view_class(QQmlEngine& engine, const QString& name, QQuickItem* parent) {
    if (QQmlComponent* component = view_class_table().components.value(name)) {
        QObject* object = component->beginCreate(engine.rootContext());
        auto* item = qobject_cast<QQuickItem*>(object);
        if (!item) {
            // A beginCreate must be matched by completeCreate, even for an object about to be
            // deleted.
            if (object) component->completeCreate();
            delete object;
            log_error("ViewClassRegistry: row class {} made no item: {}", name, component->errorString());
            return nullptr;
        }
        // Keeps the QML engine's garbage collector from deleting a row that C++ code still holds.
        QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
        item->setParent(parent);
        // The parents are set before completeCreate so that bindings to parent find it when they
        // are first evaluated.
        item->setParentItem(parent);
        component->completeCreate();
        return item;
    }
    const QString module = view_class_module(name);
    if (module.isEmpty()) {
        log_error("ViewClassRegistry: no row class named {}", name);
        return nullptr;
    }
    return create_qml_item(engine, module, name, parent);
}

}  // namespace velmor::uix
