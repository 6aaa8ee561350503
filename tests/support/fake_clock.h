#pragma once
// A clock for tests: time stands still until advance() moves it, firing every due event in
// time order (events scheduled while advancing fire too when they fall due).

#include "core/clock.h"

#include <QPointer>
#include <memory>
#include <vector>

namespace velmor::testing {

class FakeClock : public Clock {
public:
    FakeClock();
    ~FakeClock() override;  // restores the previous clock

    double now() const override { return now_; }
    ClockEventPtr schedule_once(QObject* context, double delay_s, std::function<void()> fn) override;
    ClockEventPtr schedule_interval(QObject* context, double interval_s, std::function<void()> fn) override;
    ClockEventPtr create_trigger(QObject* context, double timeout_s, std::function<void()> fn) override;

    // Moves time forward by seconds, firing what falls due on the way.
    void advance(double seconds);
    // Fires what is due now (delay 0, "next frame") without moving time.
    void advance_frame() { advance(0.0); }
    // Number of events waiting to fire.
    int pending() const;

    struct Event;

private:
    ClockEventPtr add(QObject* context, double seconds, bool repeat, bool start, std::function<void()> fn);
    double now_ = 1000.0;
    long long sequence_ = 0;
    std::vector<std::shared_ptr<Event>> events_;
    Clock* previous_ = nullptr;
};

}  // namespace velmor::testing
