// The dense centre line: densification of circles, a figure of eight, stadiums and stages; the
// corner and equal-sector gates; the projection of a position onto the line; the dictionary
// forms.
#include "racecalc/track/centerline.h"

#include "track_path_kit.h"

#include <QList>
#include <QPoint>
#include "support/numbers.h"
#include "support/test_main.h"
#include <cmath>
#include <numbers>

using namespace velmor;
using namespace velmor::testing;

Q_DECLARE_METATYPE(std::vector<GeoPoint>)

namespace {


const Plane HOME;

double angle_between(double a, double b) { return std::abs(std::remainder(a - b, 2 * PI)); }

// A circle of the given circumference as `count` vertices, vertex 0 at angle 0, driven
// anticlockwise or clockwise.
std::vector<GeoPoint> circle(double circumference, int count, bool clockwise, const Plane& plane = HOME) {
    const double r = circumference / (2 * PI);
    std::vector<GeoPoint> out;
    for (int k = 0; k < count; ++k) {
        const double a = (clockwise ? -1 : 1) * 2 * PI * k / count;
        out.push_back(plane.at(r * std::cos(a), r * std::sin(a)));
    }
    return out;
}

// Figure of eight: loops of radius 60 m round centres 150 m either side of the crossing,
// joined by two straights that cross at the origin. It starts at the crossing heading
// north-east, turns right round the east loop and left round the west loop; 1025.8 m.
Path figure_of_eight() {
    const double d = 150, r = 60;
    const double alpha = std::asin(r / d);
    const double half = d * std::cos(alpha);
    Path p(10, alpha);
    p.straight(half).arc(r, PI + 2 * alpha, false).straight(2 * half).arc(r, PI + 2 * alpha, true).straight(half);
    return p;
}

// Stadium: two 300 m straights along x joined by 180-degree turns of radius 40 m, starting at
// the west end of the southern straight, driven anticlockwise.
Path stadium() {
    Path p(10);
    p.straight(300).arc(40, PI, true).straight(300).arc(40, PI, true);
    return p;
}

// A dense line along x with samples 1 m apart (s = i). Each corner (a, b) has curvature 1 on
// the samples strictly between a and b (a > b wraps round the end of a circuit); a smoothing
// window of 1 m widens a corner by one sample on each side, so the corner runs found are
// exactly [a, b].
std::vector<DensePoint> profile(int samples, const QList<QPoint>& corners) {
    std::vector<DensePoint> dense;
    for (int i = 0; i < samples; ++i) dense.push_back({double(i), 45.0, -122.0 + i * 1e-5, 0.0, 0.0});
    auto mark = [&](int from, int to) {
        for (int i = std::max(from, 0); i < std::min(to, samples); ++i) dense[std::size_t(i)].curvature = 1.0;
    };
    for (const QPoint& c : corners) {
        if (c.x() < c.y()) {
            mark(c.x() + 1, c.y());
        } else {
            mark(c.x() + 1, samples);
            mark(0, c.y());
        }
    }
    return dense;
}

QList<double> gate_s(const std::vector<SectorPoint>& gates) {
    QList<double> out;
    for (const auto& g : gates) out.append(g.s);
    return out;
}

}  // namespace

class TestCenterline : public QObject {
    Q_OBJECT
private slots:
    void no_dense_line_data() {
        QTest::addColumn<std::vector<GeoPoint>>("points");
        QTest::addColumn<bool>("stage");
        QTest::addColumn<double>("spacing");
        const auto ring = ::circle(1000, 100, false);
        QTest::newRow("no points") << std::vector<GeoPoint>{} << false << 0.5;
        QTest::newRow("two points") << std::vector<GeoPoint>{HOME.at(0, 0), HOME.at(100, 0)} << true << 0.5;
        QTest::newRow("three points within 2 m")
            << std::vector<GeoPoint>{HOME.at(0, 0), HOME.at(1, 0), HOME.at(1.5, 1)} << false << 0.5;
        QTest::newRow("thinned to two")
            << std::vector<GeoPoint>{HOME.at(0, 0), HOME.at(1.9, 0), HOME.at(100, 0)} << true << 0.5;
        QTest::newRow("loop of two and its closing vertex")
            << std::vector<GeoPoint>{HOME.at(0, 0), HOME.at(100, 0), HOME.at(0, 0)} << false << 0.5;
        auto holed = ring;
        holed.insert(holed.begin() + 40, GeoPoint(NaN, -122.0));
        QTest::newRow("vertex without coordinates") << holed << false << 0.5;
        QTest::newRow("spacing 0") << ring << false << 0.0;
        QTest::newRow("negative spacing") << ring << false << -0.5;
        QTest::newRow("spacing not a number") << ring << false << NaN;
        QTest::newRow("101 km at 0.5 m") << Path(1000).straight(101000).points() << true << 0.5;
    }
    void no_dense_line() {
        QFETCH(std::vector<GeoPoint>, points);
        QFETCH(bool, stage);
        QFETCH(double, spacing);
        const auto finish = stage ? std::optional<GeoPoint>(points.back()) : std::nullopt;
        QVERIFY(densify_centerline(points, std::nullopt, finish, spacing).empty());
    }

    void length_limit_data() {
        QTest::addColumn<double>("length");
        QTest::addColumn<double>("spacing");
        QTest::newRow("99 km at 0.5 m") << 99000.0 << 0.5;
        QTest::newRow("101 km at 1 m") << 101000.0 << 1.0;
    }
    void length_limit() {
        QFETCH(double, length);
        QFETCH(double, spacing);
        const auto points = Path(1000).straight(length).points();
        const auto dense = densify_centerline(points, std::nullopt, points.back(), spacing);
        QCOMPARE(dense.size(), std::size_t(std::floor(length / spacing + 1e-6)) + 1);
        QVERIFY(std::abs(dense.back().s - length) < 0.01);
    }

    // The 1000 m circle of 100 vertices, anywhere on earth: about 2000 samples 0.5 m apart,
    // curvature 1/159.15 turning the way the circle is driven, s = 0 at the vertex nearest the
    // start/finish point, and the heading along the circle.
    void circle_data() {
        QTest::addColumn<double>("lat0");
        QTest::addColumn<double>("lon0");
        QTest::addColumn<bool>("clockwise");
        QTest::addColumn<int>("start_vertex");
        QTest::newRow("anticlockwise") << 45.0 << -122.0 << false << 37;
        QTest::newRow("clockwise") << 45.0 << -122.0 << true << 37;
        QTest::newRow("start at vertex 0") << 45.0 << -122.0 << false << 0;
        QTest::newRow("on the equator") << 0.0 << 10.0 << false << 12;
        QTest::newRow("across the antimeridian") << -17.0 << 180.0 << false << 50;
        QTest::newRow("across the antimeridian, clockwise") << 65.0 << -179.999 << true << 99;
    }
    void circle() {
        QFETCH(double, lat0);
        QFETCH(double, lon0);
        QFETCH(bool, clockwise);
        QFETCH(int, start_vertex);
        const Plane plane{lat0, lon0};
        const auto points = ::circle(1000, 100, clockwise, plane);
        // The start/finish point a few metres off the line, nearest to start_vertex.
        const auto& v = points[std::size_t(start_vertex)];
        const GeoPoint start(v.latitude + 3 / plane.m_lat(), v.longitude);
        const auto dense = densify_centerline(points, start, std::nullopt);

        QVERIFY2(dense.size() >= 1990 && dense.size() <= 2010, qPrintable(QString::number(dense.size())));
        QCOMPARE(dense.front().s, 0.0);
        for (std::size_t i = 1; i < dense.size(); ++i) QVERIFY(std::abs(dense[i].s - dense[i - 1].s - 0.5) < 1e-3);
        const double expected = (clockwise ? -1 : 1) * 2 * PI / 1000;
        for (const auto& p : dense) {
            QVERIFY2(std::abs(p.curvature - expected) < 0.01 * std::abs(expected), qPrintable(QString::number(p.curvature)));
            QVERIFY(p.lon >= -180 && p.lon <= 180);
        }
        QVERIFY(plane.distance(dense.front(), v) < 0.5);
        const double a = (clockwise ? -1 : 1) * 2 * PI * start_vertex / 100;
        QVERIFY(angle_between(dense.front().heading, a + (clockwise ? -PI / 2 : PI / 2)) < 0.01);
        // Every sample on the circle.
        for (const auto& p : dense) {
            const double r = plane.distance(plane.lat0, plane.lon0, p.lat, p.lon);
            QVERIFY2(std::abs(r - 1000 / (2 * PI)) < 0.1, qPrintable(QString::number(r)));
        }
    }

    // A straight whose points lie evenly either side of the antimeridian: their plain mean
    // longitude is 0, on the far side of the earth.
    void straight_across_the_antimeridian() {
        const Plane plane{-17.0, 180.0};
        std::vector<GeoPoint> points;
        for (int x = -95; x <= 95; x += 10) points.push_back(plane.at(x, 0));
        const auto dense = densify_centerline(points, std::nullopt, points.back());
        QVERIFY(!dense.empty());
        QVERIFY(std::abs(dense.back().s - 190) < 0.01);
        QVERIFY(dense.front().lon > 179.99 && dense.back().lon < -179.99);
        for (const auto& p : dense) QVERIFY(angle_between(p.heading, 0) < 1e-6);
    }

    // Vertices that repeat the one before, or the first one at the end of a loop, change
    // nothing.
    void repeated_vertices_change_nothing_data() {
        QTest::addColumn<bool>("closing");
        QTest::addColumn<bool>("doubled");
        QTest::newRow("closing vertex") << true << false;
        QTest::newRow("every vertex twice") << false << true;
        QTest::newRow("both") << true << true;
    }
    void repeated_vertices_change_nothing() {
        QFETCH(bool, closing);
        QFETCH(bool, doubled);
        const auto open = ::circle(1000, 100, false);
        std::vector<GeoPoint> repeated;
        for (const auto& p : open) {
            repeated.push_back(p);
            if (doubled) repeated.push_back(p);
        }
        if (closing) repeated.push_back(open.front());
        const auto a = densify_centerline(open, open[20], std::nullopt);
        const auto b = densify_centerline(repeated, open[20], std::nullopt);
        QCOMPARE(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            QCOMPARE(a[i].s, b[i].s);
            QVERIFY(std::abs(a[i].lat - b[i].lat) < 1e-9 && std::abs(a[i].lon - b[i].lon) < 1e-9);
            QVERIFY(std::abs(a[i].curvature - b[i].curvature) < 1e-9);
        }
    }

    // Only the presence of a finish makes a stage: it runs from the first outline point to the
    // last wherever the finish lies, and the start/finish point moves nothing.
    void stage_runs_first_to_last_data() {
        QTest::addColumn<double>("finish_x");
        QTest::addColumn<double>("finish_y");
        QTest::newRow("finish 5 km away") << 5000.0 << -3000.0;
        QTest::newRow("finish on the first point") << 0.0 << 0.0;
        QTest::newRow("finish mid-way") << 250.0 << 0.0;
    }
    void stage_runs_first_to_last() {
        QFETCH(double, finish_x);
        QFETCH(double, finish_y);
        Path road(10);
        road.straight(200).arc(100, PI / 2, true).straight(200);
        const auto points = road.points();
        const auto reference = densify_centerline(points, std::nullopt, points.back());
        QVERIFY(std::abs(reference.back().s - road.length()) < 0.5);
        // The ends of a stage are smoothed with their end values repeated: they stay within a
        // metre and a half of the first and the last outline point.
        QVERIFY(HOME.distance(reference.front(), points.front()) < 1.5);
        QVERIFY(HOME.distance(reference.back(), points.back()) < 1.5);
        // Left turn of radius 100 m between straights.
        const auto at = [&](double s) { return reference[std::size_t(s / DEFAULT_SPACING_M)]; };
        QVERIFY(std::abs(at(100).curvature) < 1e-4);
        QVERIFY(std::abs(at(200 + 25 * PI).curvature - 0.01) < 1e-4);
        QVERIFY(std::abs(at(road.length() - 100).curvature) < 1e-4);

        const auto dense = densify_centerline(points, points[20], HOME.at(finish_x, finish_y));
        QCOMPARE(dense.size(), reference.size());
        for (std::size_t i = 0; i < dense.size(); ++i) {
            QCOMPARE(dense[i].lat, reference[i].lat);
            QCOMPARE(dense[i].lon, reference[i].lon);
            QCOMPARE(dense[i].curvature, reference[i].curvature);
        }
    }

    void heading_of_a_straight_data() {
        QTest::addColumn<double>("heading");
        QTest::newRow("east") << 0.0;
        QTest::newRow("north") << PI / 2;
        QTest::newRow("west") << PI;
        QTest::newRow("south") << -PI / 2;
    }
    void heading_of_a_straight() {
        QFETCH(double, heading);
        const auto points = Path(100, heading).straight(200).points();
        const auto dense = densify_centerline(points, std::nullopt, points.back());
        // 200 m within rounding: 400 or 401 samples 0.5 m apart.
        QVERIFY(dense.size() == 400 || dense.size() == 401);
        QVERIFY(std::abs(dense.back().s - 200) < 1e-3);
        for (const auto& p : dense) {
            QVERIFY(angle_between(p.heading, heading) < 1e-6);
            QVERIFY(std::abs(p.curvature) < 1e-6);
        }
    }

    // The crossing straights of a figure of eight: the east loop turns right (negative
    // curvature), the west loop left; the one gate lies on the second straight, at the crossing.
    void figure_of_eight_gate() {
        const Path path = figure_of_eight();
        const auto points = path.points(HOME, true);
        const auto dense = densify_centerline(points, HOME.at(0, 0), std::nullopt);
        QVERIFY(std::abs(dense.back().s + DEFAULT_SPACING_M - path.length()) < 1.0);
        const auto at = [&](double s) { return dense[std::size_t(s / DEFAULT_SPACING_M)]; };
        const double loop = 60 * (PI + 2 * std::asin(0.4));
        const double half = 150 * std::cos(std::asin(0.4));
        QVERIFY(std::abs(at(half + loop / 2).curvature + 1.0 / 60) < 2e-4);
        QVERIFY(std::abs(at(3 * half + 1.5 * loop).curvature - 1.0 / 60) < 2e-4);

        const auto gates = generate_sector_points_corners(dense, true);
        QCOMPARE(gates.size(), std::size_t(1));
        QVERIFY(std::abs(gates[0].s - path.length() / 2) < 10);
        QVERIFY(HOME.distance(gates[0].lat, gates[0].lon, HOME.lat0, HOME.lon0) < 10);
    }

    // A circuit gets no gate on the straight that holds the start/finish line; with the line
    // in a turn both straights get one.
    void stadium_gates_data() {
        QTest::addColumn<double>("start_x");
        QTest::addColumn<double>("start_y");
        QTest::addColumn<QList<double>>("gate_x");  // expected gates, on the straights' middles
        QTest::addColumn<QList<double>>("gate_y");
        QTest::newRow("start on a straight") << 150.0 << 0.0 << QList<double>{150} << QList<double>{80};
        QTest::newRow("start in a turn") << 340.0 << 40.0 << QList<double>{150, 150} << QList<double>{0, 80};
    }
    void stadium_gates() {
        QFETCH(double, start_x);
        QFETCH(double, start_y);
        QFETCH(QList<double>, gate_x);
        QFETCH(QList<double>, gate_y);
        const auto dense = densify_centerline(stadium().points(HOME, true), HOME.at(start_x, start_y), std::nullopt);
        const auto gates = generate_sector_points_corners(dense, true);
        QCOMPARE(gates.size(), std::size_t(gate_x.size()));
        QList<bool> found(gate_x.size(), false);
        for (const auto& g : gates) {
            for (qsizetype k = 0; k < gate_x.size(); ++k) {
                const GeoPoint want = HOME.at(gate_x[k], gate_y[k]);
                if (HOME.distance(g.lat, g.lon, want.latitude, want.longitude) < 5) found[k] = true;
            }
        }
        QVERIFY(!found.contains(false));
    }

    void corner_gates_data() {
        QTest::addColumn<bool>("circuit");
        QTest::addColumn<int>("samples");
        QTest::addColumn<QList<QPoint>>("corners");
        QTest::addColumn<double>("min_straight");
        QTest::addColumn<QList<double>>("gates");
        // Circuits of 400 m: the straight from the last corner round to the first holds the line.
        QTest::newRow("straight 49 m") << true << 400 << QList<QPoint>{{100, 130}, {179, 209}} << 50.0
                                       << QList<double>{};
        QTest::newRow("straight 50 m") << true << 400 << QList<QPoint>{{100, 130}, {180, 210}} << 50.0
                                       << QList<double>{155};
        QTest::newRow("straight 60 m, gate 30 m on") << true << 400 << QList<QPoint>{{100, 130}, {190, 220}}
                                                     << 50.0 << QList<double>{160};
        QTest::newRow("corners 39 m apart are one complex")
            << true << 400 << QList<QPoint>{{100, 130}, {169, 199}, {279, 309}} << 10.0 << QList<double>{239};
        QTest::newRow("corners 40 m apart are two")
            << true << 400 << QList<QPoint>{{100, 130}, {170, 200}, {280, 310}} << 10.0 << QList<double>{150, 240};
        QTest::newRow("14 m corner is dropped")
            << true << 400 << QList<QPoint>{{100, 130}, {180, 194}, {262, 292}} << 10.0 << QList<double>{196};
        QTest::newRow("15 m corner is kept, tie to the first sample")
            << true << 400 << QList<QPoint>{{100, 130}, {180, 195}, {262, 292}} << 10.0 << QList<double>{155, 228};
        QTest::newRow("corner through the line")
            << true << 400 << QList<QPoint>{{380, 20}, {100, 130}, {200, 230}} << 50.0
            << QList<double>{60, 165, 305};
        QTest::newRow("corners either side of the line join")
            << true << 400 << QList<QPoint>{{10, 40}, {150, 180}, {360, 390}} << 50.0 << QList<double>{95, 270};
        QTest::newRow("one corner") << true << 400 << QList<QPoint>{{100, 130}} << 50.0 << QList<double>{};
        QTest::newRow("no corner") << true << 400 << QList<QPoint>{} << 50.0 << QList<double>{};
        QTest::newRow("all corner") << true << 400 << QList<QPoint>{{-1, 400}} << 50.0 << QList<double>{};
        QTest::newRow("nine samples") << true << 9 << QList<QPoint>{{1, 4}} << 1.0 << QList<double>{};
        // Stages of 400 m also get gates on their opening and closing straights.
        QTest::newRow("stage") << false << 401 << QList<QPoint>{{100, 130}, {250, 280}} << 50.0
                               << QList<double>{50, 190, 340};
        QTest::newRow("stage starting and ending in corners")
            << false << 401 << QList<QPoint>{{-1, 30}, {330, 401}} << 50.0 << QList<double>{180};
    }
    void corner_gates() {
        QFETCH(bool, circuit);
        QFETCH(int, samples);
        QFETCH(QList<QPoint>, corners);
        QFETCH(double, min_straight);
        QFETCH(QList<double>, gates);
        CornerSettings settings;
        settings.smooth_window_m = 1.0;
        settings.min_straight_m = min_straight;
        const auto dense = profile(samples, corners);
        QCOMPARE(gate_s(generate_sector_points_corners(dense, circuit, settings)), gates);
    }

    void equidistant_data() {
        QTest::addColumn<bool>("circuit");
        QTest::addColumn<int>("samples");
        QTest::addColumn<int>("sectors");
        QTest::addColumn<QList<double>>("gates");
        QTest::newRow("circuit: the closing step counts") << true << 40 << 4 << QList<double>{10, 20, 30};
        QTest::newRow("stage") << false << 41 << 4 << QList<double>{10, 20, 30};
        QTest::newRow("two sectors") << false << 41 << 2 << QList<double>{20};
        QTest::newRow("one sector") << true << 40 << 1 << QList<double>{};
        QTest::newRow("no sectors") << true << 40 << 0 << QList<double>{};
        QTest::newRow("one sample") << false << 1 << 4 << QList<double>{};
    }
    void equidistant() {
        QFETCH(bool, circuit);
        QFETCH(int, samples);
        QFETCH(int, sectors);
        QFETCH(QList<double>, gates);
        QCOMPARE(gate_s(generate_sector_points_equidistant(profile(samples, {}), sectors, circuit)), gates);
    }

    void equidistant_on_a_circle() {
        const auto dense = densify_centerline(::circle(3000, 300, false), std::nullopt, std::nullopt);
        const auto gates = generate_sector_points_equidistant(dense, 3, true);
        QCOMPARE(gates.size(), std::size_t(2));
        QVERIFY(std::abs(gates[0].s - 1000) < 1);
        QVERIFY(std::abs(gates[1].s - 2000) < 1);
        QCOMPARE(gates[0].lat, dense[std::size_t(gates[0].s / DEFAULT_SPACING_M)].lat);
        // No corners on a circle this wide (radius 477 m).
        QVERIFY(generate_sector_points_corners(dense, true).empty());
    }

    void projection_data() {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<double>("s");
        QTest::addColumn<double>("distance");
        QTest::newRow("5 m beside the line") << 73.2 << 5.0 << 73.0 << std::hypot(0.2, 5.0);
        QTest::newRow("on the line") << 150.0 << 0.0 << 150.0 << 0.0;
        QTest::newRow("past the end") << 260.0 << 0.0 << 200.0 << 60.0;
        QTest::newRow("before the start") << -30.0 << -40.0 << 0.0 << 50.0;
    }
    void projection() {
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(double, s);
        QFETCH(double, distance);
        std::vector<DensePoint> line;
        for (int i = 0; i <= 400; ++i) {
            const GeoPoint p = HOME.at(i * 0.5, 0);
            line.push_back({i * 0.5, p.latitude, p.longitude, 0, 0});
        }
        const GeoPoint q = HOME.at(x, y);
        const auto got = project_to_centerline(line, q.latitude, q.longitude);
        QCOMPARE(got.s, s);
        QVERIFY2(std::abs(got.distance - distance) < 0.01, qPrintable(QString::number(got.distance)));
    }

    // Nothing to project onto, or nothing to project: an infinite distance that any limit rejects.
    void projection_without_line_or_position() {
        const auto none = project_to_centerline({}, 45.0, -122.0);
        QCOMPARE(none.s, 0.0);
        QVERIFY(std::isinf(none.distance));
        const std::vector<DensePoint> line{{0, 45.0, -122.0, 0, 0}, {0.5, 45.0, -121.99999, 0, 0}};
        for (const auto& [lat, lon] : {std::pair{NaN, -122.0}, std::pair{45.0, NaN}}) {
            const auto got = project_to_centerline(line, lat, lon);
            QCOMPARE(got.s, 0.0);
            QVERIFY(std::isinf(got.distance));
        }
    }

    // Rounded as decimal text would round the exact binary value (1.0005 lies just below the
    // half, 0.0005 just above it).
    void dictionary_forms() {
        const DensePoint p{1.0005, 45.123456789, -122.987654321, 0.123456789, -0.0012345678};
        QCOMPARE(p.as_dict().dump(),
                 std::string(R"({"s":1.0,"lat":45.123456789,"lon":-122.987654321,"heading":0.12346,"curvature":-0.001235})"));
        const SectorPoint g{45.5, -122.25, 0.0005};
        QCOMPARE(g.as_dict().dump(), std::string(R"({"lat":45.5,"lon":-122.25,"s":0.001})"));
    }
};

VELMOR_TEST_GUILESS_MAIN(TestCenterline)
#include "tst_centerline.moc"
