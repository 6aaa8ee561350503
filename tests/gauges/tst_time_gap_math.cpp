// The time gap by distance: distances since the lap's start, the mean time at each distance,
// interpolation on the reference, the smoothing, and the gap of laps of different lengths and
// sample rates against a reference (one that stops early, one with a pause).
#include "core/mathutil.h"
#include "gauges/charts/time_gap_math.h"

#include "support/qtest_lean.h"
#include "support/test_main.h"

#include <cmath>

using namespace velmor;
using namespace velmor::gauges;

namespace {

using Doubles = std::vector<double>;

bool tgm_close(const Doubles& a, const Doubles& b, double tolerance = 1e-9) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!(std::abs(a[i] - b[i]) <= tolerance || (std::isnan(a[i]) && std::isnan(b[i])))) return false;
    return true;
}

QString tgm_text(const Doubles& v) {
    QStringList out;
    for (const double x : v) out << QString::number(x, 'g', 10);
    return out.join(',');
}

// A lap driven at a steady speed: distance (km) and elapsed time (minutes) every dt seconds
// for the given seconds, from the given start distance and time.
struct TgmLap {
    SampleBuffer<double> distance, elapsed;
};

TgmLap tgm_steady(double km_per_min, double seconds, double dt, double start_km = 0, double start_min = 0) {
    Doubles d, t;
    for (double s = 0; s <= seconds + 1e-9; s += dt) {
        d.push_back(start_km + km_per_min * s / 60);
        t.push_back(start_min + s / 60);
    }
    return {SampleBuffer<double>(d), SampleBuffer<double>(t)};
}

DistanceTimes tgm_times(const TgmLap& lap) {
    return values_by_distance(relative_distances(lap.distance), lap.elapsed);
}

}  // namespace

Q_DECLARE_METATYPE(std::vector<double>)

class TestTimeGapMath : public QObject {
    Q_OBJECT
private slots:
    void relative_distance_data() {
        QTest::addColumn<Doubles>("distance");
        QTest::addColumn<Doubles>("relative");
        const double nan = NAN;
        QTest::newRow("from the first sample") << Doubles{1.2, 1.5, 2.0} << Doubles{0, 0.3, 0.8};
        QTest::newRow("a glitch back reads as the furthest so far") << Doubles{0, 10, 8, 20} << Doubles{0, 10, 10, 20};
        QTest::newRow("a missing sample") << Doubles{0, 10, nan, 20} << Doubles{0, 10, 10, 20};
        QTest::newRow("missing before the first") << Doubles{nan, 5, 6} << Doubles{nan, 0, 1};
        QTest::newRow("none") << Doubles{} << Doubles{};
    }
    void relative_distance() {
        QFETCH(Doubles, distance);
        QFETCH(Doubles, relative);
        const Doubles got = relative_distances(SampleBuffer<double>(distance));
        QVERIFY2(tgm_close(got, relative), qPrintable(tgm_text(got)));
    }

    void by_distance_data() {
        QTest::addColumn<Doubles>("distance");
        QTest::addColumn<Doubles>("elapsed");
        QTest::addColumn<Doubles>("distances");
        QTest::addColumn<Doubles>("times");
        // The two times at distance 10 are averaged.
        QTest::newRow("equal distances averaged") << Doubles{0, 10, 10, 20} << Doubles{0, 1, 3, 4} << Doubles{0, 10, 20}
                                                  << Doubles{0, 2, 4};
        QTest::newRow("times from the lap's start") << Doubles{5, 6} << Doubles{10, 11} << Doubles{0, 1} << Doubles{0, 1};
        QTest::newRow("a time that goes back") << Doubles{0, 1, 2} << Doubles{0, 2, 1} << Doubles{0, 1, 2} << Doubles{0, 2, 2};
        QTest::newRow("fewer times than distances") << Doubles{0, 1, 2} << Doubles{0, 1} << Doubles{0, 1} << Doubles{0, 1};
        QTest::newRow("a missing time left out") << Doubles{0, 1, 2} << Doubles{0, NAN, 2} << Doubles{0, 2} << Doubles{0, 2};
    }
    void by_distance() {
        QFETCH(Doubles, distance);
        QFETCH(Doubles, elapsed);
        QFETCH(Doubles, distances);
        QFETCH(Doubles, times);
        const DistanceTimes got =
            values_by_distance(relative_distances(SampleBuffer<double>(distance)), SampleBuffer<double>(elapsed));
        QVERIFY2(tgm_close(got.distances, distances), qPrintable(tgm_text(got.distances)));
        QVERIFY2(tgm_close(got.times, times), qPrintable(tgm_text(got.times)));
    }

    void interpolation_data() {
        QTest::addColumn<Doubles>("ds");
        QTest::addColumn<Doubles>("vs");
        QTest::addColumn<double>("d");
        QTest::addColumn<double>("value");
        const Doubles ds{0, 10, 20}, vs{0, 1, 3};
        QTest::newRow("between") << ds << vs << 15.0 << 2.0;
        QTest::newRow("on a distance") << ds << vs << 10.0 << 1.0;
        QTest::newRow("before the first") << ds << vs << -5.0 << 0.0;
        QTest::newRow("after the last") << ds << vs << 25.0 << 3.0;
        QTest::newRow("equal distances: the earlier value") << Doubles{0, 10, 10} << Doubles{0, 1, 5} << 10.0 << 1.0;
        QTest::newRow("no distances") << Doubles{} << Doubles{} << 3.0 << 0.0;
    }
    void interpolation() {
        QFETCH(Doubles, ds);
        QFETCH(Doubles, vs);
        QFETCH(double, d);
        QFETCH(double, value);
        QCOMPARE(interpolate_at(ds, vs, d), value);
    }

    void smoothing() {
        const Doubles got = ema_filter({0, 1, 1, 1}, TIME_GAP_FILTER_ALPHA);
        QVERIFY2(tgm_close(got, {0, 0.5, 2.0 / 3, 0.75}), qPrintable(tgm_text(got)));
    }

    // The gap against the reference at the lap's own distances, in seconds, for laps of other
    // lengths and sample rates. The reference: 2 km/min for 60 s at 10 Hz.
    void gap_data() {
        QTest::addColumn<double>("speed");    // km per minute
        QTest::addColumn<double>("seconds");  // lap length in time
        QTest::addColumn<double>("dt");       // sample spacing, seconds
        QTest::addColumn<double>("pause");    // seconds stood still at 0.5 km (0: none)
        QTest::addColumn<double>("at_km");
        QTest::addColumn<double>("raw_gap");  // at at_km
        QTest::addColumn<double>("last_km");  // the curve's last distance
        QTest::newRow("the same lap") << 2.0 << 60.0 << 0.1 << 0.0 << 1.0 << 0.0 << 2.0;
        // Slower: at 1 km it took 37.5 s instead of 30.
        QTest::newRow("slower") << 1.6 << 60.0 << 0.1 << 0.0 << 1.0 << 7.5 << 1.6;
        QTest::newRow("faster, at another rate") << 2.5 << 48.0 << 0.25 << 0.0 << 1.0 << -6.0 << 2.0;
        // A lap that stops early ends its curve where it stopped.
        QTest::newRow("stops early") << 2.0 << 20.0 << 0.1 << 0.0 << 0.5 << 0.0 << 2.0 / 3;
        // A pause of 4 s at 0.5 km: the gap jumps there and stays.
        QTest::newRow("a pause") << 2.0 << 60.0 << 0.1 << 4.0 << 1.0 << 4.0 << 2.0 - 4.0 / 30;
        // Beyond the reference's end its last time stands.
        QTest::newRow("a lap longer than the reference") << 2.0 << 90.0 << 0.1 << 0.0 << 2.5 << 15.0 << 3.0;
    }
    void gap() {
        QFETCH(double, speed);
        QFETCH(double, seconds);
        QFETCH(double, dt);
        QFETCH(double, pause);
        QFETCH(double, at_km);
        QFETCH(double, raw_gap);
        QFETCH(double, last_km);
        const DistanceTimes ref = tgm_times(tgm_steady(2.0, 60, 0.1));
        TgmLap lap = tgm_steady(speed, seconds, dt);
        if (pause > 0) {
            // Stand still at 0.5 km for pause seconds, then drive on.
            Doubles d, t;
            for (size_t i = 0; i < lap.distance.size(); ++i) {
                const double s = lap.elapsed[i] * 60;
                const double moving = s < 15 ? s : std::max(15.0, s - pause);
                d.push_back(speed * moving / 60);
                t.push_back(lap.elapsed[i]);
            }
            lap = {SampleBuffer<double>(d), SampleBuffer<double>(t)};
        }
        const DistanceTimes times = tgm_times(lap);
        const GapSeries g = gap_series(times, &ref);
        QCOMPARE(g.distances.size(), times.distances.size());
        QVERIFY2(std::abs(g.distances.back() - last_km) < 1e-6, qPrintable(QString::number(g.distances.back(), 'g', 10)));
        const double got = gap_at(times, ref, at_km);
        QVERIFY2(std::abs(got - raw_gap) < 1e-6, qPrintable(QString::number(got)));
        QVERIFY(g.ymin <= g.ymax);
        for (const double v : g.smoothed) QVERIFY(v >= g.ymin && v <= g.ymax);
    }

    void reference_and_constant_gap() {
        // The reference draws the flat 0 line with the range 0..0.
        const DistanceTimes ref = tgm_times(tgm_steady(2.0, 60, 0.1));
        const GapSeries own = gap_series(ref, nullptr);
        QVERIFY(std::all_of(own.smoothed.begin(), own.smoothed.end(), [](double v) { return v == 0; }));
        QCOMPARE(own.ymin, 0.0);
        QCOMPARE(own.ymax, 0.0);
        // A lap 0.5 s behind at every distance: a line at 0.5, the range 0.5..0.5.
        TgmLap behind = tgm_steady(2.0, 60, 0.1);
        Doubles t(behind.elapsed.begin(), behind.elapsed.end());
        for (double& v : t) v += 0.5 / 60;
        const DistanceTimes later = values_by_distance(relative_distances(behind.distance), SampleBuffer<double>(t), 0.0);
        const GapSeries g = gap_series(later, &ref);
        QVERIFY(std::abs(g.ymin - 0.5) < 1e-9 && std::abs(g.ymax - 0.5) < 1e-9);
        // Without reference distances every time counts against 0.
        const DistanceTimes empty;
        const GapSeries none = gap_series(later, &empty);
        QVERIFY(std::abs(none.raw.back() - later.times.back() * 60) < 1e-9);
    }
};

VELMOR_TEST_GUILESS_MAIN(TestTimeGapMath)
#include "tst_time_gap_math.moc"
