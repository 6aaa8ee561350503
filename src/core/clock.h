#pragma once
// The GUI clock: one-shot, repeating and restartable-trigger callbacks, the next frame and a
// monotonic now. Every callback runs on the thread of the clock (the GUI thread) through
// guarded(), and is dropped once its context object is gone. Tests install a FakeClock
// (tests/support) that advances time without sleeping.

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

namespace velmor {

class ClockEvent {
public:
    virtual ~ClockEvent() = default;
    // Stops the event; a cancelled event never fires again until restarted (triggers only).
    virtual void cancel() = 0;
    // True while the event waits to fire.
    virtual bool is_active() const = 0;
    // Triggers: arms the event again from now (a pending one starts over). One-shot events
    // re-arm the same way; repeating events restart their period.
    virtual void restart() = 0;
};

using ClockEventPtr = std::shared_ptr<ClockEvent>;

class Clock {
public:
    virtual ~Clock() = default;

    // Seconds on a monotonic scale (origin unspecified).
    virtual double now() const = 0;

    // Calls fn once after delay seconds (0: before the next frame).
    virtual ClockEventPtr schedule_once(QObject* context, double delay_s, std::function<void()> fn) = 0;
    // Calls fn every interval seconds until cancelled.
    virtual ClockEventPtr schedule_interval(QObject* context, double interval_s, std::function<void()> fn) = 0;
    // A one-shot event that does not start until restart() is called; each restart() starts the
    // wait over.
    virtual ClockEventPtr create_trigger(QObject* context, double timeout_s, std::function<void()> fn) = 0;

    ClockEventPtr next_frame(QObject* context, std::function<void()> fn) {
        return schedule_once(context, 0.0, std::move(fn));
    }

    // The clock of the running application: a QtClock unless a test installed another.
    static Clock& instance();
    // Installs a clock (not owned); nullptr restores the default one. Returns the previous.
    static Clock* set_instance(Clock* clock);
};

// The clock of the Qt event loop (QTimer and a monotonic QElapsedTimer).
class QtClock : public Clock {
public:
    QtClock();
    double now() const override;
    ClockEventPtr schedule_once(QObject* context, double delay_s, std::function<void()> fn) override;
    ClockEventPtr schedule_interval(QObject* context, double interval_s, std::function<void()> fn) override;
    ClockEventPtr create_trigger(QObject* context, double timeout_s, std::function<void()> fn) override;

private:
    ClockEventPtr make(QObject* context, double seconds, bool repeat, bool start, std::function<void()> fn);
};

}  // namespace velmor
