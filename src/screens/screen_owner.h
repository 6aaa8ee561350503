#pragma once
// What a screen or a list asks of its owner while it waits for its collaborators (see
// OwnerPoll): the root frame lends its screens the connection and the track catalogue, a screen
// lends the lists on it those and the addresses and user they list from. The owner makes one
// ScreenOwner over a function that reads what it has now; the screen or list holds it as a typed
// property (main_screen_reference, widget_parent_ref, parent_screen), so a wrong owner is a
// compile or lint error rather than a property that is never found.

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
struct OwnerLoan {
    VelmorConnection* connection = nullptr;
    TrackManager* track_manager = nullptr;
    QString events_uri;       // the events the owner's event list shows
    QString friendships_uri;  // the follow list the owner's user list shows
    std::optional<VelmorUser> user;  // the user whose records the owner's lists show
};

class ScreenOwner : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the frame or the screen that owns the screen or list.")

public:
    using Lend = std::function<OwnerLoan()>;

    explicit ScreenOwner(Lend lend, QObject* parent = nullptr) : QObject(parent), lend_(std::move(lend)) {}

    OwnerLoan lent() const { return lend_ ? lend_() : OwnerLoan{}; }

private:
    Lend lend_;
};

}  // namespace velmor::screens
