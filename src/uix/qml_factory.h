#pragma once
// Creates the QML look of a type from its module by name, for C++ code that needs an instance
// built with its look (Qt 6.4 has no loadFromModule, so the file is found in the module's
// resources: qrc:/Velmor/Uix/NewIconButton.qml for ("Velmor.Uix", "NewIconButton")).

#include <QObject>
#include <QString>
#include <QUrl>

class QQmlEngine;
class QQuickItem;

namespace velmor::uix {

// The resource address of a type's QML file in a module.
QUrl qml_type_url(const QString& module, const QString& type);

// Creates the type through engine; the result is owned by parent when given (else by the
// caller). Returns nullptr and logs the QML errors when it cannot be created.
QObject* create_qml_object(QQmlEngine& engine, const QString& module, const QString& type,
                           QObject* parent = nullptr);

// Same for visual items: parents the item to parent_item (visual and object parent).
QQuickItem* create_qml_item(QQmlEngine& engine, const QString& module, const QString& type,
                            QQuickItem* parent_item);

}  // namespace velmor::uix
