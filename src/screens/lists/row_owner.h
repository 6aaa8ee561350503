#pragma once
// What a service list's row may ask of the object that owns it (its parent_manager: the list, or
// the screen the list sits on). The rows call these typed operations; the owner connects the
// signals it handles to its own members, so a renamed operation is a compile or lint error. An
// operation the owner does not handle does nothing.

#include <QObject>
#include <QString>
#include "screens/lists/record_rows.h"
#include <QtQml/qqmlregistration.h>

namespace velmor::screens {

class RowOwner : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the list or screen that owns the rows.")

public:
    using QObject::QObject;

    // The choices: record addresses, and a competitor as its typed row.
    Q_INVOKABLE void select_event(const QString& event_uri);
    Q_INVOKABLE void select_user(const QString& user_uri);
    Q_INVOKABLE void select_venue(const QString& venue_uri);
    Q_INVOKABLE void select_eventdevice(const velmor::screens::EventDeviceRow& eventdevice);
    // The buttons under an editable row: an event's; a competitor's (upload a log, edit its
    // number, withdraw it); a device's of the user's own.
    Q_INVOKABLE void edit_event(const velmor::screens::EventRow& event);
    Q_INVOKABLE void delete_event(const velmor::screens::EventRow& event);
    Q_INVOKABLE void upload_logfile(const velmor::screens::EventDeviceRow& eventdevice);
    Q_INVOKABLE void edit_eventdevice(const velmor::screens::EventDeviceRow& eventdevice);
    Q_INVOKABLE void delete_eventdevice(const velmor::screens::EventDeviceRow& eventdevice);
    Q_INVOKABLE void edit_device(const velmor::screens::DeviceRow& device);
    Q_INVOKABLE void delete_device(const velmor::screens::DeviceRow& device);
    // A home feed "more" row: the category of records it opens.
    Q_INVOKABLE void show_more(int category);

signals:
    void event_selected(const QString& event_uri);
    void user_selected(const QString& user_uri);
    void venue_selected(const QString& venue_uri);
    void eventdevice_selected(const velmor::screens::EventDeviceRow& eventdevice);
    void edit_event_requested(const velmor::screens::EventRow& event);
    void delete_event_requested(const velmor::screens::EventRow& event);
    void upload_logfile_requested(const velmor::screens::EventDeviceRow& eventdevice);
    void edit_eventdevice_requested(const velmor::screens::EventDeviceRow& eventdevice);
    void delete_eventdevice_requested(const velmor::screens::EventDeviceRow& eventdevice);
    void edit_device_requested(const velmor::screens::DeviceRow& device);
    void delete_device_requested(const velmor::screens::DeviceRow& device);
    void more_requested(int category);
};

}  // namespace velmor::screens
