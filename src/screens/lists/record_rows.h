#pragma once
// Service records as the typed values a list row reads: one value type per kind of row, its
// fields read by name in the row's look (`row.user.name`), so a misspelt field is a compile or
// lint error instead of an empty text. Each is built from the record by of(); the looks never
// see the record's JSON.

#include "service/api/types/records.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace velmor::screens {

// A followed user: the name shown (the user's name, else the username), the avatar's address
// (the blank avatar when the service gives none) and the user's address (opened on a tap).
class UserRow {
    Q_GADGET
    QML_VALUE_TYPE(userRow)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString avatar_url MEMBER avatar_url)
    Q_PROPERTY(QString uri MEMBER uri)

public:
    QString name;
    QString avatar_url;
    QString uri;

    static UserRow of(const VelmorUser& user);
    friend bool operator==(const UserRow&, const UserRow&) = default;
};

// An event: the record itself, shared and read-only, handed on unchanged from the row to its
// owner (edit, delete) and on to the event form; the look reads the fields it shows.
class EventRow {
    Q_GADGET
    QML_VALUE_TYPE(eventRow)
    Q_PROPERTY(bool is_null READ is_null)
    Q_PROPERTY(QString uri READ uri)
    Q_PROPERTY(QString title READ title)
    Q_PROPERTY(QString user_uri READ user_uri)
    Q_PROPERTY(QString venue_uri READ venue_uri)

public:
    EventRow() = default;
    explicit EventRow(VelmorEvent event) : event_(std::make_shared<const VelmorEvent>(std::move(event))) {}

    bool is_null() const { return !event_; }
    // The record; null for none.
    const VelmorEvent* get() const { return event_.get(); }
    QString uri() const;
    QString title() const;
    QString user_uri() const;
    QString venue_uri() const;

    friend bool operator==(const EventRow& a, const EventRow& b) { return a.event_ == b.event_; }

private:
    std::shared_ptr<const VelmorEvent> event_;
};

// A device of the user's (the device list, the join form's picker): the name shown and the
// device's address, which the owner looks the record up by. The serial is the device's
// streaming credential: it stays in the record, never in a row.
class DeviceRow {
    Q_GADGET
    QML_VALUE_TYPE(deviceRow)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString uri MEMBER uri)

public:
    QString name;
    QString uri;

    static DeviceRow of(const VelmorDevice& device);
    friend bool operator==(const DeviceRow&, const DeviceRow&) = default;
};

// A competitor, an event device (the event's competitors, the live list, the home feed's live
// rows): the record itself, shared and read-only, handed on unchanged from the row to its owner
// (open, upload, edit the number, withdraw); the look reads the fields it shows and the
// addresses it opens. The competitor number is its text, empty when the service gives none.
class EventDeviceRow {
    Q_GADGET
    QML_VALUE_TYPE(eventDeviceRow)
    Q_PROPERTY(bool is_null READ is_null)
    Q_PROPERTY(QString uri READ uri)
    Q_PROPERTY(QString name READ name)
    Q_PROPERTY(QString comp_number READ comp_number)
    Q_PROPERTY(QString event_uri READ event_uri)
    Q_PROPERTY(QString user_uri READ user_uri)

public:
    EventDeviceRow() = default;
    explicit EventDeviceRow(VelmorEventDevice record)
        : record_(std::make_shared<const VelmorEventDevice>(std::move(record))) {}

    bool is_null() const { return !record_; }
    // The record; null for none.
    const VelmorEventDevice* get() const { return record_.get(); }
    QString uri() const;
    QString name() const;
    QString comp_number() const;
    QString event_uri() const;
    QString user_uri() const;
    // The ids of the competitor's device and event, as texts (empty for none).
    QString device_id() const;
    QString event_id() const;

    friend bool operator==(const EventDeviceRow& a, const EventDeviceRow& b) { return a.record_ == b.record_; }

private:
    std::shared_ptr<const VelmorEventDevice> record_;
};

}  // namespace velmor::screens
