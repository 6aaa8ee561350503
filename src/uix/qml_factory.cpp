#include "uix/qml_factory.h"

#include "core/log.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

namespace velmor::uix {

QUrl qml_type_url(const QString& module, const QString& type) {
    QString path = module;
    path.replace(QLatin1Char('.'), QLatin1Char('/'));
    return QUrl(QStringLiteral("qrc:/%1/%2.qml").arg(path, type));
}

QObject* create_qml_object(QQmlEngine& engine, const QString& module, const QString& type, QObject* parent) {
    QQmlComponent component(&engine, qml_type_url(module, type));
    QObject* object = component.create();
    if (!object) {
        log_error("QmlFactory: cannot create {}.{}: {}", module, type, component.errorString());
        return nullptr;
    }
    if (parent) object->setParent(parent);
    return object;
}

QQuickItem* create_qml_item(QQmlEngine& engine, const QString& module, const QString& type, QQuickItem* parent_item) {
    QObject* object = create_qml_object(engine, module, type, parent_item);
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item) {
        if (object) {
            log_error("QmlFactory: {}.{} is not a visual item", module, type);
            delete object;
        }
        return nullptr;
    }
    item->setParentItem(parent_item);
    return item;
}

}  // namespace velmor::uix
