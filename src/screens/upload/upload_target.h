#pragma once
// Where the log upload wizard sends a log: one competitor, named by its event's id and its
// device's id, each as its text (empty for none). The event screen sets it before the wizard
// opens; the wizard hands it to its upload step.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velmor::screens {

class UploadTarget {
    Q_GADGET
    QML_VALUE_TYPE(uploadTarget)
    Q_PROPERTY(QString event_id MEMBER event_id)
    Q_PROPERTY(QString device_id MEMBER device_id)

public:
    QString event_id;
    QString device_id;

    friend bool operator==(const UploadTarget&, const UploadTarget&) = default;
};

}  // namespace velmor::screens
