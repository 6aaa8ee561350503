/*
 * Runs callbacks from QTimer timeouts. The three scheduling calls go through make(), which builds
 * a QtClockEvent and arms it with restart(), except for a trigger, which waits for its owner to do
 * so. An armed event sits in a static registry that keeps it alive until a one-shot fires or the
 * event is cancelled. On timeout, fire() checks the context object first and then runs the
 * callback through guarded().
 */
#include "core/clock.h"

#include "core/threading.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cmath>
#include <mutex>
#include <unordered_set>

namespace velmor {

namespace {

Clock* g_installed_clock = nullptr;

// Rounds up so that a delay is not shortened: 0.0042 s becomes 5 ms. Zero, negative and NaN delays
// give 0, and the cap keeps the cast within the range of int.
int to_ms(double seconds) {
    if (!(seconds > 0)) return 0;
    const double ms = std::ceil(seconds * 1000.0);
    return ms > 2e9 ? 2000000000 : static_cast<int>(ms);
}

// One event of the Qt clock. While it waits it keeps itself alive through the registry below,
// so that a caller may drop its handle without cancelling the event.
class QtClockEvent : public ClockEvent, public std::enable_shared_from_this<QtClockEvent> {
public:
    QtClockEvent(QObject* context, int ms, bool repeat, std::function<void()> fn)
        : context_(context), has_context_(context != nullptr), fn_(std::move(fn)) {
        timer_.setSingleShot(!repeat);
        timer_.setInterval(ms);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] { fire(); });
    }

    void cancel() override {
        timer_.stop();
        release();
    }
    bool is_active() const override { return timer_.isActive(); }
    void restart() override {
        // An event whose context is gone stays unarmed and out of the registry.
        if (has_context_ && !context_) return;
        keep_alive();
        timer_.start();
    }

    static std::mutex& mutex() { static std::mutex m; return m; }
    static std::unordered_set<std::shared_ptr<QtClockEvent>>& alive() {
        static std::unordered_set<std::shared_ptr<QtClockEvent>> set;
        return set;
    }

private:
    void keep_alive() {
        std::lock_guard lock(mutex());
        alive().insert(shared_from_this());
    }
    void release() {
        // Destroying an event also destroys fn_ and its captures, which may cancel another event
        // and need this mutex.
        std::shared_ptr<QtClockEvent> self;  // dropped after the lock
        std::lock_guard lock(mutex());
        auto it = alive().find(shared_from_this());
        if (it != alive().end()) {
            self = *it;
            alive().erase(it);
        }
    }
    void fire() {
        auto self = shared_from_this();  // the callback may drop every other reference
        if (has_context_ && !context_) {
            cancel();
            return;
        }
        // A one-shot leaves the registry before its callback runs, so a callback that calls
        // restart() registers it again; releasing afterwards would undo that.
        if (timer_.isSingleShot()) release();
        guarded(fn_, "Clock");
    }

    QPointer<QObject> context_;
    // A null context_ alone cannot tell "no context was given" from "the context was destroyed";
    // only the second stops the event.
    bool has_context_;
    std::function<void()> fn_;
    QTimer timer_;
};

}  // namespace

Clock& Clock::instance() {
    if (g_installed_clock) return *g_installed_clock;
    static QtClock clock;
    return clock;
}

Clock* Clock::set_instance(Clock* clock) {
    Clock* previous = g_installed_clock;
    g_installed_clock = clock;
    return previous;
}

QtClock::QtClock() = default;

double QtClock::now() const {
    // Started by the first call, so times count from there, and shared by every QtClock.
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

ClockEventPtr QtClock::make(QObject* context, double seconds, bool repeat, bool start, std::function<void()> fn) {
    auto event = std::make_shared<QtClockEvent>(context, to_ms(seconds), repeat, std::move(fn));
    // An event not started here is not in the registry, so the returned handle alone keeps it
    // alive until restart().
    if (start) event->restart();
    return event;
}

ClockEventPtr QtClock::schedule_once(QObject* context, double delay_s, std::function<void()> fn) {
    return make(context, delay_s, false, true, std::move(fn));
}

ClockEventPtr QtClock::schedule_interval(QObject* context, double interval_s, std::function<void()> fn) {
    return make(context, interval_s, true, true, std::move(fn));
}

ClockEventPtr QtClock::create_trigger(QObject* context, double timeout_s, std::function<void()> fn) {
    return make(context, timeout_s, false, false, std::move(fn));
}

}  // namespace velmor
