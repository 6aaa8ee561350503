#pragma once
// The one helper that creates a type with its look: C++ code that needs an instance built with
// its look asks for it by module and type name (Qt 6.4 has no loadFromModule, so the file is
// found in the module's resources: qrc:/Velmor/Uix/NewIconButton.qml for ("Velmor.Uix",
// "NewIconButton")). No other code loads a component from qrc:/ and creates it.

#include <QObject>
#include <QString>
#include <QUrl>

class QQmlEngine;
class QQuickItem;

namespace velmor::uix {

// The resource address of a type's QML file in a module.
QUrl qml_type_url(const QString& module, const QString& type);

// Creates the type through engine; the result is owned by parent when given (else by the
// caller; never by the QML engine), set before the look's bindings are evaluated. Returns
// nullptr and logs the QML errors when it cannot be created.
QObject* create_qml_object(QQmlEngine& engine, const QString& module, const QString& type,
                           QObject* parent = nullptr);

// Same for visual items: parent_item is the item's visual and object parent.
QQuickItem* create_qml_item(QQmlEngine& engine, const QString& module, const QString& type,
                            QQuickItem* parent_item);

}  // namespace velmor::uix
