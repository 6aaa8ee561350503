#pragma once
// A recorded lap played back as live telemetry: the devservice's Socket.IO endpoint and its
// event bus stream it at its real rate, lap after lap, as a car on track would.

#include "core/clock.h"
#include "core/json.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <vector>

namespace velmor::dev {

struct RecordedLap {
    // Samples in time order; each a map of channel name to value ("Interval" in ms from the
    // lap's start, "LapCount" the laps completed before this one, "CurrentLap" this lap's number,
    // the times in minutes and "LapDelta" in seconds, as devservice/lap_timing.h has them).
    std::vector<Json> samples;
    // Seconds from the lap's start of each sample.
    std::vector<double> times;
    // The lap's time in seconds (the time after the last sample when the next lap begins).
    double lap_time = 0;
    // The lap's statistics, sent with its lap notice.
    Json aggregates = Json::object();
};

// A lap of the demo seed's Harrowmere Grand Prix circuit (live_replay_venue()), driven after a
// slightly faster reference lap and timed by the lap timer (devservice/lap_timing.h): samples at
// rate_hz of Interval, Speed, RPM, Throttle, Brake, LateralAcc, Latitude, Longitude and the lap
// timing channels ElapsedTime, Distance, LapTime, CurrentLap, LapCount, Sector, SectorTime,
// PredTime and LapDelta; lap_time is the timer's. A lap too short for the timer (a few seconds,
// for tests of the stream) is its planned stretch of the drive, with the planned time. Extra
// channels ("Channel01", ...) make up channels in total when it is above that count.
RecordedLap demo_recorded_lap(double lap_seconds = 96.4, double rate_hz = 10.0, int channels = 9);

// The lap's samples as a lap's data lines (lap_lines of devservice/lap_timing.h): one
// {"values": [{"name", "value"}, ...]} per sample, with {"name": "Position", "latitude",
// "longitude"} last where the sample has both coordinates.
QByteArray recorded_lap_lines(const RecordedLap& lap);

// A lap a live stream finished: what the service keeps of it, so that it is listed with the
// event device's laps and read like any of them.
struct LiveLap {
    Json eventdevice_id;  // as the stream names it (a row id, or the GraphQL form's id text)
    Json lap_time;        // minutes, as the lap notice carries it
    Json aggregates;
    QString end_time;     // ISO 8601, UTC
    QByteArray lines;     // recorded_lap_lines of the lap
};
using LiveLapSink = std::function<void(const LiveLap&)>;

// Plays a recorded lap on a clock: on_sample for every sample at its time (its "LapCount" and
// "CurrentLap" counting on by the laps played so far, its "LapTime" the recorded lap's once it
// was played), on_lap at the end of each lap with {"lap_time" (minutes, as every lap time the
// service sends), "aggregates"}; then the lap again, until stop().
class LapReplay : public QObject {
    Q_OBJECT
public:
    LapReplay(RecordedLap lap, Clock* clock, QObject* parent = nullptr);
    ~LapReplay() override;

    std::function<void(const Json& sample)> on_sample;
    std::function<void(const Json& lap)> on_lap;

    void start();
    void stop();
    // Holds the replay after the sample sent last (nothing is sent while held), or lets it go on
    // from there: the samples still to come keep their spacing, none is owed for the time held.
    void hold(bool held);
    bool held() const { return held_; }
    bool active() const { return active_; }
    int laps_completed() const { return laps_; }
    const RecordedLap& lap() const { return lap_; }

private:
    void next();

    RecordedLap lap_;
    Clock* clock_;
    ClockEventPtr timer_;
    size_t index_ = 0;
    int laps_ = 0;
    double lap_start_ = 0;
    double held_at_ = 0;
    bool active_ = false;
    bool held_ = false;
};

}  // namespace velmor::dev
