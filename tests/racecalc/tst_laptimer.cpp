// The GPS lap timer, driven the way the lap timing over a log drives it, on synthetic traces
// whose lap and sector times are known from the motion that made them.
#include "racecalc/timing/lap_timer.h"

#include "support/numbers.h"
#include "support/test_main.h"
#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <random>

using namespace velmor;

namespace {

constexpr double RADIUS = 10;  // the circle radius the log timing uses
const GeoPoint ORIGIN(45.0, -122.0);

struct XY {
    double x = 0, y = 0;
};

// The point x metres east and y metres north of ORIGIN.
GeoPoint local(XY p) {
    const double k = 180 / PI / GeoPoint::EARTH_RADIUS_M;
    return GeoPoint(ORIGIN.latitude + p.y * k, ORIGIN.longitude + p.x * k / std::cos(ORIGIN.latitude * PI / 180));
}

// A path by arc length s (metres); a closed path repeats with its length.
struct LapPath {
    std::function<XY(double)> at;
    double length = 0;
    // How far before a point on the path its 10 m circle is entered (a chord of 10 m).
    double entry_offset = RADIUS;
};

// A circle of radius r through the origin, driven anticlockwise from the origin eastwards.
LapPath circle_path(double r) {
    return {[r](double s) {
                const double a = s / r;
                return XY{r * std::sin(a), r - r * std::cos(a)};
            },
            2 * PI * r, 2 * r * std::asin(RADIUS / (2 * r))};
}

// Straight segments through the given points (closed: back to the first).
LapPath polyline_path(std::vector<XY> points, bool closed) {
    if (closed) points.push_back(points.front());
    std::vector<double> at_length(points.size(), 0.0);
    for (std::size_t i = 1; i < points.size(); ++i) {
        at_length[i] = at_length[i - 1] + std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
    }
    const double total = at_length.back();
    return {[=](double s) {
                if (closed) {
                    s = std::fmod(s, total);
                    if (s < 0) s += total;
                }
                s = std::clamp(s, 0.0, total);
                auto i = std::size_t(std::upper_bound(at_length.begin(), at_length.end(), s) - at_length.begin());
                i = std::clamp<std::size_t>(i, 1, points.size() - 1);
                const double f = (s - at_length[i - 1]) / (at_length[i] - at_length[i - 1]);
                return XY{points[i - 1].x + f * (points[i].x - points[i - 1].x),
                          points[i - 1].y + f * (points[i].y - points[i - 1].y)};
            },
            total};
}

// A rectangle of 600 m by 200 m whose bottom side passes through the origin at its middle,
// driven anticlockwise from the origin eastwards. Its sector points lie in the middle of the
// other three sides, 100 m or more from any corner.
LapPath rectangle_path() {
    return polyline_path({{0, 0}, {300, 0}, {300, 200}, {-300, 200}, {-300, 0}}, true);
}

// Distance s (m) and speed v (m/s) along a path over time t (s from the first fix); s never
// decreases.
struct Motion {
    std::function<double(double)> s;
    std::function<double(double)> v;

    // The first moment the car is `target` metres along its path.
    double time_at(double target) const {
        double lo = 0, hi = 1;
        while (s(hi) < target) hi *= 2;
        for (int i = 0; i < 200 && hi - lo > 1e-10; ++i) {
            const double mid = (lo + hi) / 2;
            (s(mid) < target ? lo : hi) = mid;
        }
        return hi;
    }
};

Motion constant_speed(double s0, double v) {
    return {[=](double t) { return s0 + v * t; }, [=](double) { return v; }};
}

// Speed swinging by +-30 % once per lap, so that every lap takes exactly `period` seconds.
Motion varying_speed(double s0, double length, double period) {
    const double swing = 0.3;
    const double amplitude = swing * length / (2 * PI);
    return {[=](double t) { return s0 + length / period * t + amplitude * std::sin(2 * PI * t / period); },
            [=](double t) { return length / period * (1 + swing * std::cos(2 * PI * t / period)); }};
}

// Standing, accelerating, cruising and braking phases, one after another.
class Profile {
public:
    explicit Profile(double s0) : s_(s0) {}
    Profile& hold(double seconds) { return add(0, seconds); }
    Profile& accelerate_to(double v, double a) { return add(a, (v - v_) / a); }
    Profile& cruise_to(double s) { return add(0, (s - s_) / v_); }
    Profile& stop_at(double s, double a) {
        cruise_to(s - v_ * v_ / (2 * a));
        return add(-a, v_ / a);
    }
    // When the car speeds up through 3 km/h in the acceleration that starts at `t0` seconds.
    static double launch_threshold(double t0, double a) { return t0 + LaunchControl::LC_SPEED_THRESHOLD / 3.6 / a; }
    double now() const { return t_; }

    Motion motion() const {
        const auto phases = phases_;
        const double s_end = s_;
        const auto find = [phases](double t) -> const Phase* {
            for (const auto& p : phases) {
                if (t < p.t0 + p.duration) return &p;
            }
            return nullptr;
        };
        return {[=](double t) {
                    const Phase* p = find(t);
                    if (!p) return s_end;
                    const double u = std::max(0.0, t - p->t0);
                    return p->s0 + p->v0 * u + p->a * u * u / 2;
                },
                [=](double t) {
                    const Phase* p = find(t);
                    return p ? std::max(0.0, p->v0 + p->a * std::max(0.0, t - p->t0)) : 0.0;
                }};
    }

private:
    struct Phase {
        double t0, s0, v0, a, duration;
    };
    Profile& add(double a, double duration) {
        phases_.push_back({t_, s_, v_, a, duration});
        s_ += v_ * duration + a * duration * duration / 2;
        v_ += a * duration;
        if (std::abs(v_) < 1e-9) v_ = 0;
        t_ += duration;
        return *this;
    }
    std::vector<Phase> phases_;
    double t_ = 0, s_ = 0, v_ = 0;
};

// One fix as a log row gives it: clock (ms), position, speed (km/h).
struct Fix {
    double time;
    GeoPoint point;
    double speed;
};

constexpr double CLOCK_AT_FIRST_FIX = 50000;  // the log clock of the first row, ms

// Fixes every 1/rate seconds for `duration` seconds, each moved by up to +-jitter ms (the first
// one excepted), leaving out the fixes nearest the times in `drop_at` (s).
std::vector<Fix> sample(const LapPath& path, const Motion& motion, double duration, double rate, int jitter,
                        const std::vector<double>& drop_at = {}) {
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> shift(-jitter, jitter);
    const double period_ms = 1000 / rate;
    std::vector<double> times;
    for (int k = 0; k * period_ms <= duration * 1000; ++k) times.push_back(k * period_ms + (k ? shift(rng) : 0));
    for (double t : drop_at) {
        const auto nearest = std::min_element(times.begin(), times.end(), [t](double a, double b) {
            return std::abs(a - t * 1000) < std::abs(b - t * 1000);
        });
        times.erase(nearest);
    }
    std::vector<Fix> fixes;
    for (double ms : times) {
        const double t = ms / 1000;
        fixes.push_back({CLOCK_AT_FIRST_FIX + ms, local(path.at(motion.s(t))), motion.v(t) * 3.6});
    }
    return fixes;
}

// A lap timer that keeps what happened, with the times since the first fix.
class Recorder : public LapTimer {
public:
    struct Start {
        double time;
        double distance;
    };
    struct Sector {
        int last_sector;
        int sector;
        double time;
    };
    std::vector<Start> starts;
    std::vector<double> laps;
    std::vector<Sector> sectors;
    std::vector<int> sector_after_finish;

protected:
    void lap_started_event() override { starts.push_back({get_lap_start_timestamp(), get_lap_distance()}); }
    void lap_finished_event() override {
        laps.push_back(get_last_lap_time());
        sector_after_finish.push_back(get_sector());
    }
    void sector_boundary_event() override { sectors.push_back({get_last_sector(), get_sector(), get_last_sector_time()}); }
};

// Feeds fixes row by row as the lap timing over a log does: distance and clock for every row,
// then a snapshot whose previous fix is the snapshot's own sample of the row before.
void feed(LapTimer& timer, const std::vector<Fix>& fixes, GpsSnapshot& snapshot, double& first_fix_time) {
    for (const Fix& fix : fixes) {
        timer.process_incremental(fix.speed, fix.time);
        timer.update_distance();
        timer.set_uptime(fix.time);
        const GeoPoint previous_point = snapshot.sample.point;
        const double previous_speed = snapshot.sample.speed;
        const double previous_delta = snapshot.delta_first_fix;
        snapshot.sample = GpsSample{};
        snapshot.sample.quality = GPS_QUALITY_3D;
        snapshot.sample.point = fix.point;
        snapshot.sample.time = fix.time;
        snapshot.sample.speed = fix.speed;
        if (first_fix_time == 0) first_fix_time = fix.time;
        timer.set_gps_data_is_cold(first_fix_time == 0);
        snapshot.delta_first_fix = snapshot.sample.time - first_fix_time;
        snapshot.delta_last_sample = snapshot.delta_first_fix - previous_delta;
        snapshot.previous_point = previous_point;
        snapshot.previous_speed = previous_speed;
        timer.process_update(snapshot);
    }
}

void run(LapTimer& timer, const TrackMap& track, const std::vector<Fix>& fixes) {
    QVERIFY(timer.set_active_track(track, RADIUS));
    timer.set_session_time(fixes.front().time);
    timer.reset_lapstats();
    GpsSnapshot snapshot;
    double first_fix_time = 0;
    feed(timer, fixes, snapshot, first_fix_time);
}

TrackMap circuit(const LapPath& path, const std::vector<double>& sector_at) {
    TrackMap track;
    track.track_id = "circuit";
    track.start_finish_point = local(path.at(0));
    track.finish_point = track.start_finish_point;
    for (double s : sector_at) track.sector_points.push_back(local(path.at(s)));
    for (double s = 0; s < path.length; s += 25) track.map_points.push_back(local(path.at(s)));
    return track;
}

// Fixes along the x axis through the start/finish point: "dff:x:kmh;..." (ms, m, km/h).
std::vector<Fix> fixes_on_axis(const QString& text) {
    std::vector<Fix> out;
    for (const QString& row : text.split(';')) {
        const auto f = row.split(':');
        out.push_back({CLOCK_AT_FIRST_FIX + f[0].toDouble(), local({f[1].toDouble(), 0}), f[2].toDouble()});
    }
    return out;
}

#define CHECK_NEAR(actual, expected, tolerance)                                                              \
    QVERIFY2(std::abs((actual) - (expected)) <= (tolerance),                                                 \
             qPrintable(QString("%1 = %2, expected %3 +- %4").arg(#actual).arg(actual, 0, 'f', 3).arg(expected, 0, 'f', 3).arg(tolerance)))

}  // namespace

class TestLapTimer : public QObject {
    Q_OBJECT
private slots:
    void set_up() {
        const LapPath path = rectangle_path();
        const TrackMap track = circuit(path, {400, 800, 1200});
        LapTimer timer;
        QVERIFY(timer.set_active_track(track, 10, TRACK_STATUS_AUTO_DETECTED));
        QVERIFY(timer.is_configured());
        QVERIFY(timer.is_track_valid());
        QVERIFY(timer.is_sector_tracking_enabled());
        QCOMPARE(timer.get_track_status(), TRACK_STATUS_AUTO_DETECTED);
        QCOMPARE(timer.start_circle(), GeoCircle(*track.start_finish_point, 10));
        QCOMPARE(timer.finish_circle(), GeoCircle(*track.finish_point, 10));
        QCOMPARE(timer.sector_circle(), GeoCircle(track.sector_points[0], 10));
        QCOMPARE(timer.start_geo_trigger().gc, GeoCircle(*track.start_finish_point, 20));
        QCOMPARE(timer.finish_geo_trigger().gc, GeoCircle(*track.finish_point, 20));
        QVERIFY(timer.start_geo_trigger().tripped);
        QVERIFY(!timer.finish_geo_trigger().tripped);
        QCOMPARE(timer.launch_control().start_circle(), GeoCircle(*track.start_finish_point, 10));
        QCOMPARE(timer.get_sector(), -1);
        QVERIFY(!timer.lap_in_progress());

        // A track without a start/finish point is taken, but times nothing.
        TrackMap no_start = track;
        no_start.start_finish_point.reset();
        no_start.finish_point.reset();
        QVERIFY(timer.set_active_track(no_start, 10));
        QVERIFY(!timer.is_track_valid());
        QCOMPARE(timer.start_circle(), GeoCircle());
        QVERIFY(!timer.launch_control().is_configured());
        QCOMPARE(timer.get_track_status(), TRACK_STATUS_EXTERNALLY_SET);

        QVERIFY(!timer.set_active_track(nullptr, 10));
        QVERIFY(timer.is_configured());
        QVERIFY(!timer.is_track_valid());
        timer.reset_track();
        QVERIFY(!timer.is_configured());
        QCOMPARE(timer.get_track_status(), TRACK_STATUS_WAITING_TO_CONFIG);
    }

    void refused_radius_still_measures_distance() {
        const LapPath path = rectangle_path();
        Recorder timer;
        QVERIFY(!timer.set_active_track(circuit(path, {}), 0.5));
        QVERIFY(timer.is_configured());
        QVERIFY(!timer.is_track_valid());
        GpsSnapshot snapshot;
        double first = 0;
        feed(timer, sample(path, constant_speed(-150, 40), 60, 10, 0), snapshot, first);
        QVERIFY(timer.starts.empty());
        CHECK_NEAR(timer.get_lap_distance(), 2.4, 1e-9);  // 40 m/s for 60 s
        QCOMPARE(timer.get_elapsed_time(), CLOCK_AT_FIRST_FIX + 60000);  // no lap: the row clock
    }

    void distance_data() {
        QTest::addColumn<QString>("rows");  // "clock ms:km/h,..."
        QTest::addColumn<double>("km");
        QTest::newRow("cruise") << "1000:36,2000:36,3000:36,11000:36" << 0.1;
        QTest::newRow("trapezoid of the two speeds") << "1000:0,2000:72" << 0.01;
        QTest::newRow("average below 1 km/h adds nothing") << "1000:0.8,2000:0.8,62000:0.8" << 0.0;
        QTest::newRow("first row only starts the clock") << "5000:36" << 0.0;
        // 60 s standing, then a row with an average of 2 km/h: only that row's second counts.
        QTest::newRow("standstill is not credited on moving off")
            << "1000:36,2000:0,62000:0,63000:4" << 0.005 + 2 * 1000 / 3600000.0;
        QTest::newRow("stop in the middle")
            << "1000:36,2000:36,3000:0,63000:0,64000:36,65000:36" << (10 + 5 + 5 + 10) / 1000.0;
    }
    void distance() {
        QFETCH(QString, rows);
        QFETCH(double, km);
        LapTimer timer;
        for (const QString& row : rows.split(',')) {
            timer.process_incremental(row.section(':', 1, 1).toDouble(), row.section(':', 0, 0).toDouble());
            timer.update_distance();
        }
        CHECK_NEAR(timer.get_lap_distance(), km, 1e-12);
        CHECK_NEAR(timer.get_lap_distance_in_miles(), km * 0.621371192, 1e-12);
    }

    void interpolation_data() {
        QTest::addColumn<QString>("fixes");  // along the x axis through the start/finish point
        QTest::addColumn<bool>("started");
        QTest::addColumn<double>("start_min");
        QTest::addColumn<double>("start_max");
        QTest::addColumn<bool>("armed");
        // 1 m per 20 ms step: the first step inside the 10 m circle is x = -9.09 at 820 ms.
        QTest::newRow("2000 ms apart: interpolated") << "0:-50.5:90;2000:50.5:90" << true << 820.0 << 820.0 << false;
        QTest::newRow("2001 ms apart: no position logic") << "0:-50.5:90;2001:50.5:90" << false << 0.0 << 0.0 << false;
        QTest::newRow("39 ms apart: the fix itself") << "0:-20:90;39:0:90" << false << 0.0 << 0.0 << true;
        // Steps at -21 and -10.5: neither is inside, and the fix itself waits for the next one.
        QTest::newRow("40 ms apart: two steps from the previous fix") << "0:-21:90;40:0:90" << false << 0.0 << 0.0 << false;
        // Steps -48, -38, -28, -18, -8 (80 ms), then 2 and 12, where the car has left.
        QTest::newRow("100 ms apart: 5 steps of 20 ms") << "0:-48:90;100:2:90;200:52:90" << true << 80.0 << 80.0 << false;
        // The third fix is 1990 ms after the real second one (but 2010 ms after the last step
        // before it): its interval must be timed, from the real fix. x = -10 at 1796 ms.
        QTest::newRow("each interval from the real previous fix")
            << "0:-100:90;1000:-50:90;2990:50:90" << true << 1796.0 << 1796.0 + 1990.0 / 99 << false;
    }
    void interpolation() {
        QFETCH(QString, fixes);
        QFETCH(bool, started);
        QFETCH(double, start_min);
        QFETCH(double, start_max);
        QFETCH(bool, armed);
        TrackMap track;
        track.start_finish_point = local({0, 0});
        Recorder timer;
        run(timer, track, fixes_on_axis(fixes));
        QCOMPARE(timer.lap_in_progress(), started);
        QCOMPARE(timer.launch_control().is_armed(), armed);
        if (started) {
            QCOMPARE(timer.starts.size(), std::size_t(1));
            QVERIFY2(timer.starts[0].time >= start_min && timer.starts[0].time <= start_max,
                     qPrintable(QString::number(timer.starts[0].time)));
        }
    }

    void cold_gps_only_keeps_the_clock() {
        TrackMap track;
        track.start_finish_point = local({0, 0});
        Recorder timer;
        QVERIFY(timer.set_active_track(track, RADIUS));
        timer.set_session_time(1000);
        timer.set_uptime(61000);
        timer.set_gps_data_is_cold(true);
        GpsSnapshot snapshot;
        for (int i = 0; i <= 10; ++i) {  // a pass through the start circle
            snapshot.previous_point = snapshot.sample.point;
            snapshot.sample.point = local({-50.0 + 10 * i, 0});
            snapshot.delta_first_fix = 100.0 * i;
            snapshot.delta_last_sample = i ? 100 : 0;
            timer.process_update(snapshot);
        }
        QVERIFY(timer.starts.empty());
        QVERIFY(!timer.launch_control().is_valid_start_time());
        QCOMPARE(timer.get_elapsed_time(), 61000.0);
        QCOMPARE(timer.get_session_time_minutes(), 1.0);
    }

    // Laps and sectors of a circuit entered at speed, against the times the motion gives.
    void circuit_laps_data() {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<bool>("varying");
        QTest::addColumn<double>("rate");
        QTest::addColumn<int>("jitter");  // ms
        QTest::addColumn<bool>("drop");   // leave out the fix at the second lap's finish
        QTest::addColumn<double>("tolerance");  // ms
        // Constant speed, steps of 20 ms: within one step.
        QTest::newRow("circle 1 Hz") << "circle" << false << 1.0 << 0 << false << 20.0;
        QTest::newRow("circle 10 Hz") << "circle" << false << 10.0 << 0 << false << 20.0;
        QTest::newRow("circle 25 Hz") << "circle" << false << 25.0 << 0 << false << 20.0;
        QTest::newRow("rectangle 1 Hz") << "rectangle" << false << 1.0 << 0 << false << 20.0;
        QTest::newRow("rectangle 10 Hz") << "rectangle" << false << 10.0 << 0 << false << 20.0;
        QTest::newRow("rectangle 25 Hz") << "rectangle" << false << 25.0 << 0 << false << 20.0;
        QTest::newRow("circle 1 Hz dropped fix") << "circle" << false << 1.0 << 0 << true << 20.0;
        QTest::newRow("rectangle 10 Hz dropped fix") << "rectangle" << false << 10.0 << 0 << true << 20.0;
        // Jitter of +-15 ms at 10 Hz gives 85 to 115 ms intervals, steps of at most 24.75 ms.
        QTest::newRow("circle 10 Hz jitter") << "circle" << false << 10.0 << 15 << false << 25.0;
        QTest::newRow("rectangle 1 Hz jitter") << "rectangle" << false << 1.0 << 50 << false << 21.0;
        // Below 40 ms a fix is taken whole, at 40 ms and over as two steps from the previous
        // one: positions then lie up to 1.5 intervals apart.
        QTest::newRow("rectangle 25 Hz jitter") << "rectangle" << false << 25.0 << 3 << false << 65.0;
        // Varying speed: the straight line between fixes misses the acceleration by up to
        // a t^2 / 8, 0.24 m at 1 Hz here.
        QTest::newRow("circle varying 10 Hz") << "circle" << true << 10.0 << 0 << false << 21.0;
        QTest::newRow("rectangle varying 1 Hz") << "rectangle" << true << 1.0 << 0 << false << 30.0;
        QTest::newRow("rectangle varying 25 Hz") << "rectangle" << true << 25.0 << 0 << false << 20.0;
        QTest::newRow("circle varying 10 Hz jitter dropped fix") << "circle" << true << 10.0 << 10 << true << 25.0;
    }
    void circuit_laps() {
        QFETCH(QString, shape);
        QFETCH(bool, varying);
        QFETCH(double, rate);
        QFETCH(int, jitter);
        QFETCH(bool, drop);
        QFETCH(double, tolerance);

        const LapPath path = shape == "circle" ? circle_path(250) : rectangle_path();
        const double L = path.length;
        const std::vector<double> sector_at =
            shape == "circle" ? std::vector<double>{L / 4, L / 2, 3 * L / 4} : std::vector<double>{400, 800, 1200};
        const double s0 = -150;  // the car arrives at speed
        const double speed = 40;  // m/s
        const Motion motion = varying ? varying_speed(s0, L, L / speed) : constant_speed(s0, speed);
        const int laps = 3;
        const double d = path.entry_offset;
        // Entering the circle of the point `at` metres along lap k.
        const auto entry = [&](int k, double at) { return motion.time_at(k * L + at - d) * 1000; };

        const std::vector<double> drop_at = drop ? std::vector<double>{entry(2, 0) / 1000} : std::vector<double>{};
        const auto fixes = sample(path, motion, motion.time_at(laps * L + 100), rate, jitter, drop_at);
        Recorder timer;
        run(timer, circuit(path, sector_at), fixes);

        QCOMPARE(timer.laps.size(), std::size_t(laps));
        QCOMPARE(timer.get_lap_count(), laps);
        QCOMPARE(timer.get_current_lap(), laps + 1);  // the next lap started on the line
        QCOMPARE(timer.starts.size(), std::size_t(laps + 1));
        QCOMPARE(timer.sectors.size(), std::size_t(4 * laps));
        for (int k = 0; k <= laps; ++k) {
            // Each line is seen at the first position inside its circle: at most one step late
            // (and 1 ms more, where the straight line between fixes cuts inside the circle path).
            const double start = timer.starts[std::size_t(k)].time;
            QVERIFY2(start >= entry(k, 0) - 1 && start <= entry(k, 0) + tolerance + 1,
                     qPrintable(QString("lap %1 starts at %2, line entered at %3").arg(k + 1).arg(start).arg(entry(k, 0))));
        }
        // The first lap starts through launch control, where the car left the circle; every
        // later one on the finish position itself.
        QVERIFY(timer.starts[0].distance >= 0.010 && timer.starts[0].distance < 0.0111);
        for (int k = 1; k <= laps; ++k) QCOMPARE(timer.starts[std::size_t(k)].distance, 0.0);

        for (int k = 1; k <= laps; ++k) {
            const double analytic = entry(k, 0) - entry(k - 1, 0);
            CHECK_NEAR(timer.laps[std::size_t(k - 1)], analytic, tolerance);
            if (!varying) CHECK_NEAR(analytic, L / speed * 1000, 1e-6);
            const double boundaries[5] = {entry(k - 1, 0), entry(k - 1, sector_at[0]), entry(k - 1, sector_at[1]),
                                          entry(k - 1, sector_at[2]), entry(k, 0)};
            for (int j = 0; j < 4; ++j) {
                const auto& sector = timer.sectors[std::size_t(4 * (k - 1) + j)];
                QCOMPARE(sector.last_sector, j);
                QCOMPARE(sector.sector, j + 1);
                CHECK_NEAR(sector.time, boundaries[j + 1] - boundaries[j], tolerance);
            }
            QCOMPARE(timer.sector_after_finish[std::size_t(k - 1)], 4);  // the last sector closed at the finish
        }
        QCOMPARE(timer.get_sector(), 0);  // a circuit's next lap starts again at sector 0
    }

    // A standing start: the lap starts at the last slow moment in the start circle.
    void launch() {
        const LapPath path = circle_path(250);
        const double L = path.length;
        const double a = 4, t0 = 5;  // standing 5 s, 3 m behind the line
        Profile profile(-3);
        profile.hold(t0).accelerate_to(40, a).cruise_to(2 * L + 100);
        const Motion motion = profile.motion();
        for (double rate : {1.0, 10.0, 25.0}) {
            Recorder timer;
            run(timer, circuit(path, {}), sample(path, motion, profile.now(), rate, 0));
            QCOMPARE(timer.laps.size(), std::size_t(2));
            const double threshold = Profile::launch_threshold(t0, a) * 1000;
            const double step = 20;  // at every rate here
            QVERIFY2(timer.starts[0].time < threshold && timer.starts[0].time >= threshold - step,
                     qPrintable(QString::number(timer.starts[0].time)));
            QVERIFY(timer.starts[0].distance >= 0.010 && timer.starts[0].distance < 0.0111);
            const double finish1 = motion.time_at(L - path.entry_offset) * 1000;
            CHECK_NEAR(timer.laps[0], finish1 - threshold, 2 * step);
            // The second lap starts where the first finished, at the same moment.
            QCOMPARE(timer.starts[1].time, timer.starts[0].time + timer.laps[0]);
            QCOMPARE(timer.starts[1].distance, 0.0);
            CHECK_NEAR(timer.laps[1], L / 40 * 1000, step);
        }
    }

    // The finish needs the car to have left the 20 m trigger and to have covered 0.1 km.
    void finish_gates_data() {
        QTest::addColumn<QString>("route");  // x,y points after the stand 2 m behind the line
        QTest::addColumn<int>("finishes");
        QTest::addColumn<double>("km_at_end");  // at least
        // 10 m at the launch, 25 m out and 25 m back: 0.06 km when the circle is entered again.
        QTest::newRow("back after 35 m: too short") << "35,0;-40,0" << 0 << 0.1;
        QTest::newRow("back after 150 m") << "150,0;-40,0" << 1 << 0.0;
        QTest::newRow("out sideways and back") << "30,0;30,120;0,120;0,-40" << 1 << 0.0;
        // Five loops of 44 m through the finish circle, never 20 m from it; then away and back.
        QTest::newRow("loops inside the trigger") << "loops" << 0 << 0.2;
        QTest::newRow("loops, then away and back") << "loops;150,0;-40,0" << 1 << 0.0;
    }
    void finish_gates() {
        QFETCH(QString, route);
        QFETCH(int, finishes);
        QFETCH(double, km_at_end);
        std::vector<XY> points = {{-2, 0}};
        for (const QString& p : route.split(';')) {
            if (p == "loops") {
                for (int turn = 0; turn < 5; ++turn) {
                    for (int i = 0; i <= 36; ++i) {
                        const double angle = PI - 2 * PI * i / 36;  // a 7 m circle around (8, 0)
                        points.push_back({8 + 7 * std::cos(angle), 7 * std::sin(angle)});
                    }
                }
            } else {
                points.push_back({p.section(',', 0, 0).toDouble(), p.section(',', 1, 1).toDouble()});
            }
        }
        const LapPath path = polyline_path(points, false);
        TrackMap track;
        track.start_finish_point = local({0, 0});
        Profile profile(0);
        profile.hold(3).accelerate_to(10, 4).cruise_to(path.length);
        Recorder timer;
        run(timer, track, sample(path, profile.motion(), profile.now(), 10, 0));
        QCOMPARE(timer.starts.size(), std::size_t(1) + std::size_t(finishes));
        QCOMPARE(int(timer.laps.size()), finishes);
        QVERIFY(timer.get_lap_distance() >= km_at_end);
    }

    // A point-to-point stage: every run starts from a stand in the start circle; after the
    // finish nothing starts until the car comes back to the start.
    void stage() {
        // Start at the origin, finish 1200 m east; the return road runs 200 m to the north and
        // comes back to the start from the west.
        const std::vector<XY> road = {{-2, 0}, {1300, 0}, {1300, 200}, {-200, 200}, {-200, 0}, {-2, 0}, {1300, 0}};
        const LapPath path = polyline_path(road, false);
        const double return_stop = path.length - 1302;  // the second stand, 2 m behind the start
        TrackMap track;
        track.track_id = "stage";
        track.start_finish_point = local({0, 0});
        track.finish_point = local({1200, 0});
        track.sector_points = {local({300, 0}), local({600, 0}), local({900, 0})};
        QVERIFY(track.is_stage_track());

        const double a = 4;
        Profile profile(0);
        profile.hold(3);
        const double launch1 = Profile::launch_threshold(profile.now(), a);
        // The second stand lasts 4 s and a little more, so that the car moves off at a fix.
        profile.accelerate_to(30, a).stop_at(return_stop, 5);
        profile.hold(4 + std::ceil(profile.now()) - profile.now());
        const double launch2 = Profile::launch_threshold(profile.now(), a);
        profile.accelerate_to(30, a).cruise_to(path.length);
        const Motion motion = profile.motion();

        for (double rate : {1.0, 10.0, 25.0}) {
            Recorder timer;
            run(timer, track, sample(path, motion, profile.now(), rate, 0));
            QCOMPARE(timer.starts.size(), std::size_t(2));
            QCOMPARE(timer.laps.size(), std::size_t(2));
            const double step = 20;
            for (const auto& [start, launch] : {std::pair{timer.starts[0].time, launch1}, {timer.starts[1].time, launch2}}) {
                QVERIFY2(start < launch * 1000 && start >= launch * 1000 - step, qPrintable(QString::number(start)));
            }
            // The finish of each run: entering the finish circle, 1202 - 10 m from the stand.
            const double finish1 = motion.time_at(1202 - 10) * 1000;
            const double finish2 = motion.time_at(return_stop + 1202 - 10) * 1000;
            CHECK_NEAR(timer.laps[0], finish1 - launch1 * 1000, 2 * step);
            CHECK_NEAR(timer.laps[1], finish2 - launch2 * 1000, 2 * step);
            // Three sector points: four sectors, the last closing at the finish; the sector
            // number then stays at 4 until the next start.
            QCOMPARE(timer.sectors.size(), std::size_t(8));
            QCOMPARE(timer.sector_after_finish, std::vector<int>({4, 4}));
            QCOMPARE(timer.get_sector(), 4);
            const double sector1 = (motion.time_at(602 - 10) - motion.time_at(302 - 10)) * 1000;
            CHECK_NEAR(timer.sectors[1].time, sector1, step);
            QVERIFY(!timer.lap_in_progress());
        }
    }
};

VELMOR_TEST_GUILESS_MAIN(TestLapTimer)
#include "tst_laptimer.moc"
