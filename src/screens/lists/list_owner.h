#pragma once
// What a list asks of the screen it sits on while it waits for its collaborators (see
// OwnerPoll): the screen lends the list the connection and the track catalogue it took from its
// services, and the addresses and user the list shows records of. The screen makes one
// ListOwner over a function that reads what it has now; every list holds it as its typed
// property `owner`, so a wrong owner is a compile or lint error rather than a property that is
// never found. (Screens themselves take the frame's ScreenServices; no owner lends to them.)

#include "service/api/types/records.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

namespace velmor {
class TrackManager;
}

namespace velmor::screens {

class VelmorConnection;

// What an owner has at the moment it is asked; null and empty where it has nothing (yet).
struct ListLoan {
    VelmorConnection* connection = nullptr;
    TrackManager* track_manager = nullptr;
    QString events_uri;       // the events the owner's event list shows
    QString friendships_uri;  // the follow list the owner's user list shows
    std::optional<VelmorUser> user;  // the user whose records the owner's lists show
};

class ListOwner : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the screen that owns the list.")

public:
    using Lend = std::function<ListLoan()>;

    explicit ListOwner(Lend lend, QObject* parent = nullptr) : QObject(parent), lend_(std::move(lend)) {}

    ListLoan lent() const { return lend_ ? lend_() : ListLoan{}; }

private:
    Lend lend_;
};

}  // namespace velmor::screens
