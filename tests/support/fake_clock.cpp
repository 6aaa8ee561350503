/*
 * Runs scheduled callbacks in simulated time. Events share ownership between the caller's handle
 * and the clock's list, and advance() repeatedly picks the earliest due one, moves the time to it
 * and runs it. Construction installs the clock as the global instance, and destruction puts the
 * previous one back.
 */
#include "support/fake_clock.h"

#include "core/threading.h"

#include <algorithm>

namespace velmor::testing {

struct FakeClock::Event : ClockEvent, std::enable_shared_from_this<FakeClock::Event> {
    FakeClock* clock = nullptr;
    QPointer<QObject> context;
    bool has_context = false;
    double period = 0;
    bool repeat = false;
    bool active = false;
    double due = 0;
    long long order = 0;
    std::function<void()> fn;

    // Only clears the flag; the entry leaves the list at the next sweep in advance().
    void cancel() override { active = false; }
    bool is_active() const override { return active; }
    void restart() override {
        if (!clock) return;
        active = true;
        due = clock->now_ + period;
        order = ++clock->sequence_;
        auto self = shared_from_this();
        // An event restarted while still listed, such as from its own callback, must not be listed
        // twice.
        if (std::find(clock->events_.begin(), clock->events_.end(), self) == clock->events_.end()) {
            clock->events_.push_back(self);
        }
    }
};

FakeClock::FakeClock() { previous_ = Clock::set_instance(this); }

FakeClock::~FakeClock() {
    for (auto& e : events_) e->clock = nullptr;
    Clock::set_instance(previous_);
}

ClockEventPtr FakeClock::add(QObject* context, double seconds, bool repeat, bool start, std::function<void()> fn) {
    auto e = std::make_shared<Event>();
    e->clock = this;
    e->context = context;
    // A QPointer is null both when no context was given and when it has been destroyed; this flag
    // tells the two apart.
    e->has_context = context != nullptr;
    e->period = std::max(0.0, seconds);
    e->repeat = repeat;
    e->fn = std::move(fn);
    if (start) e->restart();
    return e;
}

ClockEventPtr FakeClock::schedule_once(QObject* context, double delay_s, std::function<void()> fn) {
    return add(context, delay_s, false, true, std::move(fn));
}

ClockEventPtr FakeClock::schedule_interval(QObject* context, double interval_s, std::function<void()> fn) {
    return add(context, interval_s, true, true, std::move(fn));
}

ClockEventPtr FakeClock::create_trigger(QObject* context, double timeout_s, std::function<void()> fn) {
    return add(context, timeout_s, false, false, std::move(fn));
}

int FakeClock::pending() const {
    return static_cast<int>(std::count_if(events_.begin(), events_.end(), [](auto& e) { return e->active; }));
}

void FakeClock::advance(double seconds) {
    const double target = now_ + std::max(0.0, seconds);
    // A repeating event with period 0 would fire forever: cap the work of one advance.
    for (int guard_count = 0; guard_count < 1000000; ++guard_count) {
        // Swept on each pass because callbacks may cancel events.
        events_.erase(std::remove_if(events_.begin(), events_.end(), [](auto& e) { return !e->active; }),
                      events_.end());
        std::shared_ptr<Event> next;
        for (auto& e : events_) {
            // The slack absorbs rounding in summed times; equal due times fire in the order they
            // were scheduled.
            if (e->due <= target + 1e-12 && (!next || e->due < next->due || (e->due == next->due && e->order < next->order))) {
                next = e;
            }
        }
        if (!next) break;
        now_ = std::max(now_, next->due);
        if (next->has_context && !next->context) {
            next->active = false;
            continue;
        }
        if (next->repeat) {
            // Counts from the due time, not from the target: period 0.5 and advance(1.2) from 1000
            // fire at 1000.5 and 1001. With period 0, the minimum step lets advance(0) fire once
            // and stop.
            next->due += std::max(next->period, 1e-6);
            next->order = ++sequence_;
        } else {
            // Cleared before the callback runs, so that a restart() made inside it holds.
            next->active = false;
        }
        guarded(next->fn, "FakeClock");
    }
    now_ = target;
}

}  // namespace velmor::testing
