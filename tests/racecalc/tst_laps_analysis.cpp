// Lap analysis, GPS points and lap timing over a converted log, on synthetic logs.
#include "racecalc/converters/base_converter.h"

#include "core/errors.h"
#include "racecalc/track/track_map.h"

#include "converted_log_kit.h"

#include "support/numbers.h"
#include "support/test_main.h"
#include <cmath>
#include <numbers>

using namespace velmor;
using namespace velmor::testing;
using B = BaseTelemetryConverter;

namespace {

const std::vector<std::string> LAP_CHANNELS{"Interval", "LapCount", "LapTime", "CurrentLap", "ElapsedTime", "Distance",
                                            "SessionTime"};

// A lap log: per row Interval, lap count, lap time, current lap, elapsed, distance, session.
IntermediateTelemetryObject lap_log(const std::vector<int>& lap_counts) {
    IntermediateTelemetryObject t = make_table(LAP_CHANNELS);
    int previous = lap_counts.front();
    double elapsed = 0, distance = 0;
    for (size_t r = 0; r < lap_counts.size(); ++r) {
        const int lc = lap_counts[r];
        if (lc != previous) elapsed = distance = 0;
        previous = lc;
        elapsed += 0.1;
        distance += 0.05;
        t.data.append_row(std::vector<double>{double(r) * 1000, double(lc), lc > 0 ? 1.5 : 0.0, double(lc + 1), elapsed,
                                              distance, double(r) / 60});
    }
    return t;
}

const GeoPoint CENTRE(51.5, -0.2);  // near the prime meridian

// The point x metres east and y metres north of CENTRE.
GeoPoint local(double x, double y) {
    const double k = 180 / PI / GeoPoint::EARTH_RADIUS_M;
    return GeoPoint(CENTRE.latitude + y * k, CENTRE.longitude + x * k / std::cos(CENTRE.latitude * PI / 180));
}

// A circuit: a circle of radius 100 m whose start/finish point is its southernmost point.
TrackMap circle_track() {
    TrackMap track;
    track.track_id = "circle";
    track.start_finish_point = local(0, -100);
    track.finish_point = local(0, -100);
    for (int i = 0; i < 36; ++i) track.map_points.push_back(local(100 * std::sin(i * PI / 18), -100 * std::cos(i * PI / 18)));
    return track;
}

// 10 Hz rows: standing 3 s on the line, then `laps` laps at 36 km/h (62.8 s each).
IntermediateTelemetryObject circuit_log(double laps) {
    IntermediateTelemetryObject t = make_table({"Interval", "Utc", "Speed", "Latitude", "Longitude"});
    const double circumference = 2 * PI * 100;
    double s = 0;
    int r = 0;
    for (; r < 30; ++r) {
        const GeoPoint p = local(0, -100);
        t.data.append_row(std::vector<double>{r * 100.0, 0, 0, p.latitude, p.longitude});
    }
    for (; s < laps * circumference; ++r) {
        s += 1.0;  // 10 m/s for 100 ms
        const double a = s / 100;
        const GeoPoint p = local(100 * std::sin(a), -100 * std::cos(a));
        t.data.append_row(std::vector<double>{r * 100.0, 0, 36, p.latitude, p.longitude});
    }
    return t;
}

}  // namespace

class TestLapsAnalysis : public QObject {
    Q_OBJECT

private slots:
    void analyze_laps_data() {
        QTest::addColumn<QList<int>>("lap_counts");
        QTest::addColumn<bool>("has_laps");
        QTest::addColumn<int>("detected");
        QList<int> good;
        for (int lap = 0; lap <= 3; ++lap)
            for (int i = 0; i < 5; ++i) good << lap;
        QTest::newRow("plausible") << good << true << 3;
        QList<int> jump = good;
        for (auto& v : jump)
            if (v >= 2) ++v;  // 0, 1, 3, 4
        QTest::newRow("jump from 1 to 3") << jump << false << 4;
        QList<int> back = good;
        back[12] = 1;  // the lap counter falls back once
        QTest::newRow("not monotonic") << back << false << 3;
        QTest::newRow("no laps") << QList<int>(20, 0) << false << 0;
    }
    void analyze_laps() {
        QFETCH(QList<int>, lap_counts);
        QFETCH(bool, has_laps);
        QFETCH(int, detected);
        const auto result = B::analyze_laps(lap_log(std::vector<int>(lap_counts.begin(), lap_counts.end())));
        QCOMPARE(result.probably_has_laps, has_laps);
        QCOMPARE(result.total_detected_laps, detected);
    }

    void analyze_laps_times_and_missing_channels() {
        IntermediateTelemetryObject t = lap_log(std::vector<int>(1001, 0));
        const auto r = B::analyze_laps(t);
        QCOMPARE(r.total_time_sec, int64_t(1000));
        QCOMPARE(r.typical_anticipated_laps, 3);
        // Without one of the seven channels: nothing judged.
        t.channels[5].name = "Dist";
        const auto none = B::analyze_laps(t);
        QCOMPARE(none.probably_has_laps, false);
        QCOMPARE(none.total_time_sec, int64_t(0));
    }

    // Points near the equator and the prime meridian are positions like any other; a row
    // without a fix (0) is not.
    void geopoints_keep_points_near_zero() {
        IntermediateTelemetryObject t = make_table({"Interval", "Latitude", "Longitude"});
        for (int r = 0; r < 45; ++r) {
            double lat = 51.5, lon = -0.12;  // London
            if (r == 20) lat = 0.5;           // near the equator
            if (r == 40) lon = 0;             // no fix
            t.data.append_row(std::vector<double>{r * 100.0, lat, lon});
        }
        const auto points = B::get_Geopoints(t);
        QCOMPARE(points.size(), size_t(2));
        QCOMPARE(points[0], GeoPoint(51.5, -0.12));
        QCOMPARE(points[1], GeoPoint(0.5, -0.12));
        QCOMPARE(B::get_Geopoints(t, 1).size(), size_t(44));
        QVERIFY_THROWS_EXCEPTION(ValueError, B::get_Geopoints(t, 0));
        QVERIFY(B::get_Geopoints(make_table({"Interval", "Latitude"})).empty());
    }

    void laptiming_appends_channels() {
        IntermediateTelemetryObject t = make_table({"Interval", "Utc", "Latitude", "Longitude", "Sector"});
        t.channels[4].unit = "n";
        t.channels[4].max = 7;
        t.data.append_row(std::vector<double>{0, 0, 0, 0, 5});       // before any fix
        t.data.append_row(std::vector<double>{100, 0, 45.0, -122.0, 5});
        t.data.append_row(std::vector<double>{200, 0, 0, -122.0, 5});  // latitude dropped out
        QList<QPair<double, int>> progress;
        B::apply_laptiming(t, nullptr, [&](double f, int laps) { progress << qMakePair(f, laps); });
        std::vector<std::string> names;
        for (const auto& c : t.channels) names.push_back(c.name);
        // The existing Sector keeps its place, unit and range; the others come in order.
        QCOMPARE(names, (std::vector<std::string>{"Interval", "Utc", "Latitude", "Longitude", "Sector", "ElapsedTime",
                                                  "Distance", "LapTime", "CurrentLap", "LapCount", "SectorTime",
                                                  "SessionTime"}));
        QCOMPARE(t.channels[4].unit, std::string("n"));
        QCOMPARE(t.channels[4].max, 7.0);
        for (size_t c = 5; c < t.channels.size(); ++c) {
            QCOMPARE(t.channels[c].min, 0.0);
            QCOMPARE(t.channels[c].max, 0.0);
        }
        // The row before the first fix keeps its cells; the next ones are timed.
        QCOMPARE(t.data.at(0, 4), 5.0);
        QCOMPARE(t.data.at(0, 11), 0.0);
        QCOMPARE(t.data.at(1, 4), -1.0);  // no lap yet
        QCOMPARE(t.data.at(2, 11), 200.0 / 60000);  // timed with the held latitude
        QCOMPARE(progress.first(), qMakePair(0.0, 0));
        QCOMPARE(progress.last(), qMakePair(1.0, 0));
        IntermediateTelemetryObject empty = make_table({"Interval"});
        B::apply_laptiming(empty, nullptr);
        QCOMPARE(empty.channels.size(), size_t(1));
    }

    void laptiming_times_a_circuit() {
        IntermediateTelemetryObject t = circuit_log(2.5);
        const TrackMap track = circle_track();
        int last_reported = -1;
        B::apply_laptiming(t, &track, [&](double, int laps) { last_reported = laps; });
        const auto laps = values_of(t, "LapCount");
        QCOMPARE(laps.back(), 2.0);
        QCOMPARE(last_reported, 2);
        QCOMPARE(values_of(t, "CurrentLap").back(), 3.0);
        // A lap of 628 m at 10 m/s: about 62.8 s, written in minutes.
        const double lap_time = values_of(t, "LapTime").back() * 60;
        QVERIFY2(std::abs(lap_time - 62.83) < 0.3, qPrintable(QString::number(lap_time)));
        // Lap distance restarts at each lap.
        const auto distance = values_of(t, "Distance");
        QVERIFY(*std::max_element(distance.begin(), distance.end()) < 0.7);
        // The judge agrees once lap timing has run.
        QVERIFY(B::analyze_laps(t).probably_has_laps);
    }

    // A speed of 0 is a car standing, not a missing value: no distance accrues while it stands.
    void standing_car_adds_no_distance() {
        IntermediateTelemetryObject t = make_table({"Interval", "Speed", "Latitude", "Longitude"});
        for (int r = 0; r < 11; ++r) t.data.append_row(std::vector<double>{100.0 + r * 100, 36, 45.0, -122.0});
        const double moving_km = 36.0 * 1000 / 3600000;  // 1 s at 36 km/h
        for (int r = 11; r < 111; ++r) t.data.append_row(std::vector<double>{100.0 + r * 100, 0, 45.0, -122.0});
        B::apply_laptiming(t, nullptr);
        const auto distance = values_of(t, "Distance");
        QVERIFY2(std::abs(distance[10] - moving_km) < 1e-9, qPrintable(QString::number(distance[10])));
        // Half a step of rolling to a stop, then nothing for 10 s.
        QVERIFY2(std::abs(distance.back() - moving_km - moving_km / 20) < 1e-9, qPrintable(QString::number(distance.back())));
        // An empty (NaN) speed cell does hold the previous speed.
        IntermediateTelemetryObject gap = make_table({"Interval", "Speed", "Latitude", "Longitude"});
        gap.data.append_row(std::vector<double>{100, 36, 45.0, -122.0});
        gap.data.append_row(std::vector<double>{200, qQNaN(), 45.0, -122.0});
        B::apply_laptiming(gap, nullptr);
        QVERIFY(std::abs(values_of(gap, "Distance").back() - moving_km / 10) < 1e-9);
    }

    void no_fix_quality_runs_no_lap_logic() {
        IntermediateTelemetryObject t = circuit_log(1.5);
        t.channels.emplace_back("GPSQual");
        t.data.append_columns(1, 0.0);
        const TrackMap track = circle_track();
        B::apply_laptiming(t, &track);
        QCOMPARE(values_of(t, "LapCount").back(), 0.0);
        QCOMPARE(values_of(t, "CurrentLap").back(), 0.0);
        QVERIFY(values_of(t, "Distance").back() > 0.9);
    }
};

VELMOR_TEST_GUILESS_MAIN(TestLapsAnalysis)
#include "tst_laps_analysis.moc"
