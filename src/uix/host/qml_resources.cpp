/*
 * Gives QML one resource lookup in two forms, a plain path and a file URL; a failed lookup yields
 * an empty URL.
 */
#include "uix/host/qml_resources.h"

#include "core/resources.h"

namespace velmor::uix {

Resources::Resources(QObject* parent) : QObject(parent) {}

QString Resources::find(const QString& relative) const { return resource_find(relative); }

QUrl Resources::url(const QString& relative) const {
    const QString path = resource_find(relative);
    return path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path);
}

}  // namespace velmor::uix
