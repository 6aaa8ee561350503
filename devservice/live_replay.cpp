#include "devservice/live_replay.h"

#include "devservice/collections.h"

#include <QString>
#include <cmath>

namespace velmor::dev {


RecordedLap demo_recorded_lap(double lap_seconds, double rate_hz, int channels) {
    RecordedLap lap;
    lap.lap_time = lap_seconds;
    const int count = std::max(1, static_cast<int>(std::floor(lap_seconds * rate_hz)));
    // The seed's Harrowmere Grand Prix outline: an ellipse with a few bends around its centre.
    const double lat0 = 52.4187, lon0 = -1.6342, radius = 0.0072, squash = 0.62, wobble = 0.12;
    double top_speed = 0, speed_sum = 0;
    for (int i = 0; i < count; ++i) {
        const double t = i / rate_hz;
        const double a = 2.0 * M_PI * t / lap_seconds;
        const double r = radius * (1.0 + wobble * std::sin(3.0 * a) + 0.5 * wobble * std::cos(5.0 * a));
        // Six corners a lap: slow in the bends, fast on the straights.
        const double corner = 0.5 + 0.5 * std::cos(6.0 * a);
        const double speed = round_to(95.0 + 120.0 * corner, 0.1);
        const double braking = std::max(0.0, std::sin(6.0 * a + 0.6));
        Json s = Json::object();
        s["Speed"] = speed;
        s["RPM"] = std::round(3200.0 + 5400.0 * corner);
        s["Throttle"] = std::round(braking > 0.7 ? 0.0 : 100.0 * (0.35 + 0.65 * corner));
        s["Brake"] = round_to(braking > 0.7 ? 95.0 * (braking - 0.7) / 0.3 : 0.0, 0.1);
        s["LateralAcc"] = round_to(1.6 * std::sin(6.0 * a + 1.3) * (1.0 - corner), 0.01);
        s["Latitude"] = round_to(lat0 + r * squash * std::sin(a), 1e-6);
        s["Longitude"] = round_to(lon0 + r * std::cos(a), 1e-6);
        s["Interval"] = static_cast<long long>(std::llround(t * 1000.0));
        s["LapCount"] = 0;
        for (int c = 10; c <= channels; ++c)
            s[QStringLiteral("Channel%1").arg(c - 9, 2, 10, QLatin1Char('0')).toStdString()] =
                round_to(std::sin(a * c) * 10.0, 0.01);
        top_speed = std::max(top_speed, speed);
        speed_sum += speed;
        lap.samples.push_back(std::move(s));
        lap.times.push_back(t);
    }
    lap.aggregates = Json{{"Speed", Json{{"max", top_speed}, {"avg", round_to(speed_sum / count, 0.1)}}}};
    return lap;
}

LapReplay::LapReplay(RecordedLap lap, Clock* clock, QObject* parent)
    : QObject(parent), lap_(std::move(lap)), clock_(clock ? clock : &Clock::instance()) {}

LapReplay::~LapReplay() { stop(); }

void LapReplay::start() {
    if (active_ || lap_.samples.empty())
        return;
    active_ = true;
    index_ = 0;
    lap_start_ = clock_->now();
    next();
}

void LapReplay::stop() {
    active_ = false;
    if (timer_)
        timer_->cancel();
    timer_.reset();
}

void LapReplay::next() {
    // Sends every sample that is due (a late timer may owe several), then waits for the next.
    while (active_) {
        if (index_ >= lap_.samples.size()) {
            // The lap is over once its time has passed after the last sample.
            const double wait = lap_start_ + lap_.lap_time - clock_->now();
            if (wait > 1e-9) {
                timer_ = clock_->schedule_once(this, wait, [this] { next(); });
                return;
            }
            ++laps_;
            if (on_lap)
                on_lap(Json{{"lap_time", lap_.lap_time}, {"aggregates", lap_.aggregates}});
            index_ = 0;
            lap_start_ += lap_.lap_time;
            continue;
        }
        const double wait = lap_start_ + lap_.times[index_] - clock_->now();
        if (wait > 1e-9) {
            timer_ = clock_->schedule_once(this, wait, [this] { next(); });
            return;
        }
        Json sample = lap_.samples[index_++];
        sample["LapCount"] = laps_;
        if (on_sample)
            on_sample(sample);
    }
}

}  // namespace velmor::dev
