#include "screens/base/owner_poll.h"

namespace velmor::screens {

void OwnerPoll::start(QObject* context, std::function<bool()> ready, double interval) {
    cancel();
    // A `ready` that starts the poll anew keeps the new poll running.
    const unsigned generation = ++generation_;
    event_ = Clock::instance().schedule_interval(context, interval, [this, generation, ready = std::move(ready)] {
        if (ready() && generation == generation_) cancel();
    });
}

void OwnerPoll::cancel() {
    if (event_) event_->cancel();
}

}  // namespace velmor::screens
