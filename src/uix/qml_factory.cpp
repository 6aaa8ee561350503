/*
 * Builds QML types from a module's resources for C++ callers. The work is done in create(), which
 * splits creation into beginCreate and completeCreate so that ownership, parents and the prepare
 * step are in place before bindings run. create_item then checks for a visual root and
 * create_look_of for the wanted C++ type. Each deletes an object that fails its check, so the
 * caller gets a fitting object or null.
 */
#include "uix/qml_factory.h"

#include "core/log.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>

namespace velmor::uix {

namespace {

// Builds the type with its parents set before the look's bindings are evaluated (so a binding
// to parent.width sees the parent); the object is owned by C++ (its parent, else the caller).
// prepare, when given, runs last before completion.
QObject* create(QQmlEngine& engine, const QString& module, const QString& type, QObject* parent,
                QQuickItem* parent_item, const std::function<void(QObject*)>& prepare = {}) {
    QQmlComponent component(&engine, qml_type_url(module, type));
    QObject* object = component.beginCreate(engine.rootContext());
    if (!object) {
        log_error("QmlFactory: cannot create {}.{}: {}", module, type, component.errorString());
        return nullptr;
    }
    // Set explicitly, this keeps the engine's garbage collector from deleting a parentless object
    // once script has seen it.
    QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
    // This parent only settles lifetime; what QML reads as an item's parent is the visual parent,
    // set separately below.
    if (parent) object->setParent(parent);
    if (parent_item) {
        auto* item = qobject_cast<QQuickItem*>(object);
        if (!item) {
            // A begun creation has to be completed, even for an object that is deleted right
            // after.
            component.completeCreate();
            log_error("QmlFactory: {}.{} is not a visual item", module, type);
            delete object;
            return nullptr;
        }
        item->setParentItem(parent_item);
    }
    if (prepare) prepare(object);
    component.completeCreate();
    return object;
}

QQuickItem* create_item(QQmlEngine& engine, const QString& module, const QString& type, QQuickItem* parent_item,
                        const std::function<void(QObject*)>& prepare) {
    QObject* object = create(engine, module, type, parent_item, parent_item, prepare);
    auto* item = qobject_cast<QQuickItem*>(object);
    // With a parent_item, create() has already refused a root that is not visual; this catches the
    // case without one.
    if (object && !item) {
        log_error("QmlFactory: {}.{} is not a visual item", module, type);
        delete object;
    }
    return item;
}

}  // namespace

QUrl qml_type_url(const QString& module, const QString& type) {
    QString path = module;
    path.replace(QLatin1Char('.'), QLatin1Char('/'));
    return QUrl(QStringLiteral("qrc:/%1/%2.qml").arg(path, type));
}

QObject* create_qml_object(QQmlEngine& engine, const QString& module, const QString& type, QObject* parent) {
    return create(engine, module, type, parent, nullptr);
}

QQuickItem* create_qml_item(QQmlEngine& engine, const QString& module, const QString& type, QQuickItem* parent_item) {
    return create_item(engine, module, type, parent_item, {});
}

namespace detail {

QQuickItem* create_look_of(QQmlEngine* engine, const QString& module, const QString& type, QQuickItem* parent_item,
                           const QMetaObject& wanted, bool has_bare_type, const std::function<void(QObject*)>& prepare) {
    if (!engine) {
        if (!has_bare_type) log_error("QmlFactory: no QML engine to build {}.{}", module, type);
        return nullptr;
    }
    // Only a look whose root is wanted is prepared; any other is refused below.
    std::function<void(QObject*)> prepare_wanted;
    // prepare may cast its object to the wanted type unchecked, as make_look_prepared does, so the
    // type is tested first. Without prepare the wrapper stays empty and create() skips it.
    if (prepare)
        prepare_wanted = [&](QObject* o) {
            if (o->metaObject()->inherits(&wanted)) prepare(o);
        };
    QQuickItem* made = create_item(*engine, module, type, parent_item, prepare_wanted);
    if (!made) return nullptr;
    // Accepts types derived from wanted too, since a QML root can have a metaobject of its own on
    // top of its C++ type. The static_cast in the templates relies on this test.
    if (made->metaObject()->inherits(&wanted)) return made;
    log_error("QmlFactory: the root of {}.{} is no {}", module, type, wanted.className());
    delete made;
    return nullptr;
}

}  // namespace detail

}  // namespace velmor::uix
