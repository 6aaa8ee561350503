#pragma once
// The content of the application information dialog: logo, tagline, version and COPY APP LOG,
// which puts the recent application log on the clipboard.

#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velmor::screens {

class VelmorAppInfo : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // The application's version (the application object's version text).
    Q_PROPERTY(QString version READ version CONSTANT)

public:
    explicit VelmorAppInfo(QQuickItem* parent = nullptr);

    QString version() const;

    // The recent log records, oldest first, each followed by "\r\n". Every line is passed
    // through the log's redaction again, so no secret that slipped into a record leaves here.
    static QString app_log_text();
    // COPY APP LOG: the text to the clipboard and a toast; a failure is logged and toasted.
    Q_INVOKABLE void copy_app_log();
};

}  // namespace velmor::screens
