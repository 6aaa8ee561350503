/*
 * Works the pulse's opacity out afresh from the time since construction at each tick, so a late
 * tick causes no drift.
 */
#include "uix/progress/live_pulse.h"

#include "core/property.h"

#include <cmath>

namespace velmor::uix {

LivePulse::LivePulse(QObject* parent) : QObject(parent), started_(Clock::instance().now()) {
    ticker_ = Clock::instance().schedule_interval(this, kStep, [this] { step(); });
}

double LivePulse::opacity_at(double t) {
    const double period = kDownSeconds + kUpSeconds;
    // Negative times count as 0; t = 1.4 gives phase 0.3 and so opacity 0.75.
    const double phase = std::fmod(std::max(0.0, t), period);
    if (phase < kDownSeconds) return 1.0 - 0.5 * phase / kDownSeconds;
    return 0.5 + 0.5 * (phase - kDownSeconds) / kUpSeconds;
}

void LivePulse::step() {
    set_property(this, opacity_, opacity_at(Clock::instance().now() - started_), &LivePulse::opacityChanged);
}

}  // namespace velmor::uix
