#pragma once
// Resource files for QML: `Resources.url("resource/help/help_arrow.png")` gives the file's
// address under base_dir (empty when it does not exist), as resource_find() finds it.

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace velmor::uix {

class Resources : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit Resources(QObject* parent = nullptr);

    Q_INVOKABLE QString find(const QString& relative) const;
    Q_INVOKABLE QUrl url(const QString& relative) const;
};

}  // namespace velmor::uix
