#pragma once
// Service records as the typed values a list row reads: one value type per kind of row, its
// fields read by name in the row's look (`row.user.name`), so a misspelt field is a compile or
// lint error instead of an empty text. Each is built from the record by of(); the looks never
// see the record's JSON.

#include "service/api/types/records.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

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

}  // namespace velmor::screens
