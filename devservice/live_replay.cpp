#include "devservice/live_replay.h"

#include "devservice/collections.h"
#include "devservice/lap_timing.h"

#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <map>
#include <tuple>

#include <QString>
#include <cmath>

namespace velmor::dev {


namespace {

RecordedLap make_recorded_lap(double lap_seconds, double rate_hz, int channels) {
    // Two laps driven around the venue and timed by the lap timer: the first, a little faster,
    // is the reference of the predictive channels; the second is the lap replayed.
    SessionPlan plan;
    plan.venue = live_replay_venue();
    plan.lap_seconds = {round_to(lap_seconds * 0.994, 0.001), lap_seconds};
    plan.phase = 0.0;
    const auto session = timed_session(plan);
    const IntermediateTelemetryObject& log = session->log;

    RecordedLap lap;
    LapSpan span;
    if (session->laps.size() >= 2) {
        span = session->laps[1];
        lap.lap_time = span.lap_ms / 1000.0;
    } else {
        // A lap too short for the timer's circles: its planned stretch of the log.
        span.first_row = static_cast<size_t>(std::ceil(session->planned_start_ms[1] / 100.0));
        span.end_row = std::min(log.data.rows(), static_cast<size_t>(std::ceil(session->planned_start_ms[2] / 100.0)));
        lap.lap_time = lap_seconds;
    }

    // The samples at rate_hz: the log's rows nearest to each time of the lap.
    const auto count = std::max<long long>(1, std::llround(std::floor((span.end_row - span.first_row) * 0.1 * rate_hz)));
    const QByteArray lines = lap_lines(log, span);
    const QList<QByteArray> rows = lines.split('\n');
    double top_speed = 0, speed_sum = 0;
    int base_channels = 0;
    for (long long i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / rate_hz;
        const auto k = std::min<qsizetype>(rows.size() - 1, static_cast<qsizetype>(std::llround(t * 10.0)));
        if (k < 0 || rows[k].isEmpty()) break;
        Json s = Json::object();
        const Json line = parse_json(rows[k].toStdString());
        for (const Json& v : line["values"]) {
            if (v["name"] == "Position" || v["name"] == "SessionTime") continue;
            s[v["name"].get<std::string>()] = v["value"];
        }
        s["Interval"] = static_cast<long long>(std::llround(t * 1000.0));
        base_channels = static_cast<int>(s.size());
        const double a = 2.0 * M_PI * t / std::max(lap_seconds, 1e-3);
        for (int c = base_channels + 1; c <= channels; ++c)
            s[QStringLiteral("Channel%1").arg(c - base_channels, 2, 10, QLatin1Char('0')).toStdString()] =
                round_to(std::sin(a * c) * 10.0, 0.01);
        const double speed = s.value("Speed", 0.0);
        top_speed = std::max(top_speed, speed);
        speed_sum += speed;
        lap.samples.push_back(std::move(s));
        lap.times.push_back(t);
    }
    if (lap.samples.empty()) {
        lap.samples.push_back(Json{{"Interval", 0}, {"LapCount", 0}});
        lap.times.push_back(0);
    }
    lap.aggregates = Json{{"Speed", Json{{"max", top_speed}, {"avg", round_to(speed_sum / double(lap.samples.size()), 0.1)}}}};
    return lap;
}

}  // namespace

RecordedLap demo_recorded_lap(double lap_seconds, double rate_hz, int channels) {
    // Made once per lap asked for: every start of the live servers replays the same lap.
    static QMutex mutex;
    static std::map<std::tuple<double, double, int>, RecordedLap> made;
    QMutexLocker lock(&mutex);
    const auto key = std::make_tuple(lap_seconds, rate_hz, channels);
    auto it = made.find(key);
    if (it == made.end()) it = made.emplace(key, make_recorded_lap(lap_seconds, rate_hz, channels)).first;
    return it->second;
}

QByteArray recorded_lap_lines(const RecordedLap& lap) {
    QByteArray body;
    for (const Json& sample : lap.samples) {
        Json values = Json::array();
        for (const auto& [name, value] : sample.items()) values.push_back(Json{{"name", name}, {"value", value}});
        if (sample.contains("Latitude") && sample.contains("Longitude"))
            values.push_back(Json{{"name", "Position"}, {"latitude", sample["Latitude"]}, {"longitude", sample["Longitude"]}});
        body += QByteArray::fromStdString(to_compact_json(Json{{"values", values}}));
        body += '\n';
    }
    return body;
}

LapReplay::LapReplay(RecordedLap lap, Clock* clock, QObject* parent)
    : QObject(parent), lap_(std::move(lap)), clock_(clock ? clock : &Clock::instance()) {}

LapReplay::~LapReplay() { stop(); }

void LapReplay::start() {
    if (active_ || lap_.samples.empty())
        return;
    active_ = true;
    held_ = false;
    index_ = 0;
    lap_start_ = clock_->now();
    next();
}

void LapReplay::stop() {
    active_ = false;
    held_ = false;
    if (timer_)
        timer_->cancel();
    timer_.reset();
}

void LapReplay::hold(bool held) {
    if (!active_ || held == held_)
        return;
    held_ = held;
    if (held_) {
        held_at_ = clock_->now();
        if (timer_)
            timer_->cancel();
        timer_.reset();
        return;
    }
    lap_start_ += clock_->now() - held_at_;
    next();
}

void LapReplay::next() {
    // Sends every sample that is due (a late timer may owe several), then waits for the next.
    while (active_ && !held_) {
        if (index_ >= lap_.samples.size()) {
            // The lap is over once its time has passed after the last sample.
            const double wait = lap_start_ + lap_.lap_time - clock_->now();
            if (wait > 1e-9) {
                timer_ = clock_->schedule_once(this, wait, [this] { next(); });
                return;
            }
            ++laps_;
            if (on_lap)
                on_lap(Json{{"lap_time", lap_minutes_answered(lap_.lap_time / 60.0)}, {"aggregates", lap_.aggregates}});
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
        // The lap again and again: the counts go on, and the last lap is this one.
        for (const char* count : {"LapCount", "CurrentLap"})
            sample[count] = sample.value(count, 0) + laps_;
        if (laps_ > 0 && sample.contains("LapTime"))
            sample["LapTime"] = lap_minutes_answered(lap_.lap_time / 60.0);
        if (on_sample)
            on_sample(sample);
    }
}

}  // namespace velmor::dev
