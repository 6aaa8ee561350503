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

}  // namespace velmor::screens
