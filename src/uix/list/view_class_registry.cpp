#include "uix/list/view_class_registry.h"

#include "core/log.h"
#include "uix/qml_factory.h"

#include <QFile>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QHash>
#include <QQuickItem>
#include <QStringList>

namespace velmor::uix {

namespace {

struct ViewClassTable {
    QStringList modules{QStringLiteral("Velmor.Uix")};
    QHash<QString, QString> named;
    QHash<QString, QPointer<QQmlComponent>> components;
    // What the module search found, per name (empty: no module holds it).
    QHash<QString, QString> found;
};

ViewClassTable& view_class_table() {
    static ViewClassTable table;
    return table;
}

}  // namespace

void register_view_module(const QString& module) {
    ViewClassTable& t = view_class_table();
    if (!t.modules.contains(module)) t.modules.append(module);
    t.found.clear();
}

void register_view_class(const QString& name, const QString& module) {
    ViewClassTable& t = view_class_table();
    t.named.insert(name, module);
    t.found.remove(name);
}

void register_view_component(const QString& name, QQmlComponent* component) {
    ViewClassTable& t = view_class_table();
    if (component) t.components.insert(name, component);
    else t.components.remove(name);
}

QString view_class_module(const QString& name) {
    ViewClassTable& t = view_class_table();
    if (const auto it = t.named.constFind(name); it != t.named.cend()) return *it;
    if (const auto it = t.found.constFind(name); it != t.found.cend()) return *it;
    QString module;
    if (!name.isEmpty() && name.front().isUpper()) {
        for (const QString& m : t.modules) {
            if (QFile::exists(qml_type_url(m, name).toString().mid(3))) {
                module = m;
                break;
            }
        }
    }
    t.found.insert(name, module);
    return module;
}

QQuickItem* create_view_class(QQmlEngine& engine, const QString& name, QQuickItem* parent) {
    if (QQmlComponent* component = view_class_table().components.value(name)) {
        QObject* object = component->beginCreate(engine.rootContext());
        auto* item = qobject_cast<QQuickItem*>(object);
        if (!item) {
            if (object) component->completeCreate();
            delete object;
            log_error("ViewClassRegistry: row class {} made no item: {}", name, component->errorString());
            return nullptr;
        }
        QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
        item->setParent(parent);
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
