#pragma once
// The one start-up poll of an owner's collaborators, shared by the screens (ScreenBehavior's
// owner_ready) and the lists that sit on a screen.

#include "core/clock.h"

#include <QObject>
#include <functional>

namespace velmor::screens {

// The start-up poll by which a screen or a list waits for its owner's collaborators: every
// interval (0.5 s unless the caller's own start-up says otherwise) `ready` is asked whether the
// owner has what the caller waits for, copying it over when so; the first true answer ends the
// poll. A new start replaces a running poll; the poll ends with its context or its holder.
class OwnerPoll {
public:
    static constexpr double INTERVAL = 0.5;

    OwnerPoll() = default;
    OwnerPoll(const OwnerPoll&) = delete;
    OwnerPoll& operator=(const OwnerPoll&) = delete;
    ~OwnerPoll() { cancel(); }

    void start(QObject* context, std::function<bool()> ready, double interval = INTERVAL);
    void cancel();
    bool is_active() const { return event_ && event_->is_active(); }

private:
    ClockEventPtr event_;
    unsigned generation_ = 0;
};

}  // namespace velmor::screens
