// Geographic points, circles, triggers and regions.
#include "racecalc/geo/geo_point.h"

#include "core/errors.h"

#include "support/test_main.h"
#include <cmath>
#include <numbers>
#include <random>

using namespace velmor;

namespace {

// Marks a coordinate that is absent. It compares equal to itself, unlike a NaN, which lets the
// rows below carry it through QCOMPARE and operator==.
constexpr double NUL = GeoPoint::NULL_COORDINATE;

// The point `metres` due north of p, on the same sphere dist_pythag uses.
GeoPoint north_of(const GeoPoint& p, double metres) {
    // Arc length over radius is an angle in radians, turned into degrees of latitude. The
    // longitude stays the same, so the east-west part of the distance is zero. Negative metres
    // give a point to the south.
    return GeoPoint(p.latitude + metres / GeoPoint::EARTH_RADIUS_M * 180.0 / std::numbers::pi, p.longitude);
}

Json json(const char* text) { return Json::parse(text); }

}  // namespace

// Qt Test runs each private slot as a test, and a slot called x_data fills the table from which x
// runs once per row. Column names and types must match the QFETCH calls in the partner slot. The
// slots share no fixture state, so each one builds its own points, circles and regions.
class TestGeo : public QObject {
    Q_OBJECT
private slots:
    void validity_data() {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<bool>("valid");
        QTest::newRow("ordinary") << 45.0 << -122.0 << true;
        QTest::newRow("latitude 0") << 0.0 << 5.0 << false;
        QTest::newRow("longitude 0") << 5.0 << 0.0 << false;
        // IEEE comparison treats -0.0 and 0.0 as equal, so the sign does not get a zero past the
        // check.
        QTest::newRow("negative zero") << -0.0 << 5.0 << false;
        // The zero check is exact, with no tolerance: a millionth of a degree already counts as a
        // position.
        QTest::newRow("just off the equator") << 0.000001 << 5.0 << true;
        QTest::newRow("null latitude") << NUL << 5.0 << false;
        QTest::newRow("null longitude") << 5.0 << NUL << false;
    }
    void validity() {
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(bool, valid);
        QCOMPARE(GeoPoint(lat, lon).valid(), valid);
        QCOMPARE(GeoPoint::is_valid(GeoPoint(lat, lon)), valid);
        QVERIFY(!GeoPoint::is_valid(std::nullopt));
    }

    void from_point_needs_both_coordinates() {
        // A zero is a given coordinate here, although valid() rejects the resulting point. Only an
        // absent value makes fromPoint throw.
        QCOMPARE(GeoPoint::fromPoint(0.0, 12.5), GeoPoint(0.0, 12.5));
        // The first element spells out the pair type so that the loop can deduce it; the second is
        // converted to that type. Each pair lacks a different coordinate, and both must give the
        // same message.
        for (const auto& [lat, lon] : {std::pair<std::optional<double>, std::optional<double>>{std::nullopt, 1.0},
                                       {1.0, std::nullopt}}) {
            try {
                GeoPoint::fromPoint(lat, lon);
                QFAIL("no error");
            } catch (const ValueError& e) {
                QCOMPARE(QString(e.what()), QString("Latitude and Longitude must be provided"));
            }
        }
    }

    void dist_pythag_data() {
        QTest::addColumn<double>("lat1");
        QTest::addColumn<double>("lon1");
        QTest::addColumn<double>("lat2");
        QTest::addColumn<double>("lon2");
        QTest::addColumn<double>("metres");
        // Length of one degree of arc on the class's own radius, so the expected distances follow
        // that constant if it changes.
        const double degree = GeoPoint::EARTH_RADIUS_M * std::numbers::pi / 180;
        QTest::newRow("one degree of latitude") << 45.0 << 10.0 << 46.0 << 10.0 << degree;
        // The longitude step is scaled by the cosine of the mean latitude.
        QTest::newRow("one degree of longitude at 60") << 60.0 << 10.0 << 60.0 << 11.0 << degree * 0.5;
        QTest::newRow("same point") << 45.0 << -122.0 << 45.0 << -122.0 << 0.0;
        // The mean latitude is (0.001 + 0.0014) / 2 = 0.0012. Dividing the longitude step by its
        // cosine cancels the scaling, which leaves legs of 4e-4 and 3e-4 degrees and a hypotenuse
        // of 5e-4.
        QTest::newRow("3-4-5 near the equator")
            << 0.001 << 0.001 << 0.001 + 4e-4 << 0.001 + 3e-4 / std::cos(0.0012 * std::numbers::pi / 180)
            << 5e-4 * degree;
    }
    void dist_pythag() {
        QFETCH(double, lat1);
        QFETCH(double, lon1);
        QFETCH(double, lat2);
        QFETCH(double, lon2);
        QFETCH(double, metres);
        const GeoPoint a(lat1, lon1), b(lat2, lon2);
        // The tolerance is relative above one metre and an absolute 1e-6 m below it, so the row
        // expecting 0 still has some room.
        QVERIFY2(std::abs(a.dist_pythag(b) - metres) <= 1e-6 * std::max(1.0, metres),
                 qPrintable(QString::number(a.dist_pythag(b), 'g', 17)));
        // Scaling by the mean latitude makes the distance the same from either end; scaling by the
        // latitude of one end would break this.
        QCOMPARE(a.dist_pythag(b), b.dist_pythag(a));
    }

    void circle_boundary_is_inside() {
        const GeoPoint centre(45, -122);
        const GeoCircle circle(centre, 10);
        QVERIFY(circle.is_point_in_geo_circle(north_of(centre, 10.0)));
        QVERIFY(!circle.is_point_in_geo_circle(north_of(centre, 10.01)));
        // Exactly on the radius.
        const GeoPoint p = north_of(centre, 7.3);
        // Taking the radius from dist_pythag itself removes the rounding in north_of, so p lies
        // exactly on the boundary and the test must be "less than or equal".
        QVERIFY(GeoCircle(centre, centre.dist_pythag(p)).is_point_in_geo_circle(p));
        // nextafter gives the largest double below the distance. Losing the point at that radius
        // shows that the comparison has no tolerance.
        QVERIFY(!GeoCircle(centre, std::nextafter(centre.dist_pythag(p), 0.0)).is_point_in_geo_circle(p));
        // Far from the centre too: a large circle keeps its boundary exact, a small one its outside.
        const GeoPoint far = north_of(centre, 5000);
        QVERIFY(GeoCircle(centre, centre.dist_pythag(far)).is_point_in_geo_circle(far));
        QVERIFY(!GeoCircle(centre, std::nextafter(centre.dist_pythag(far), 0.0)).is_point_in_geo_circle(far));
        QVERIFY(!circle.is_point_in_geo_circle(north_of(centre, 21)));
        // Negative metres put the point south of the centre, so a check that forgets the sign of
        // the latitude difference fails here.
        QVERIFY(!circle.is_point_in_geo_circle(north_of(centre, -21)));
        QVERIFY(circle.is_point_in_geo_circle(north_of(centre, -9.99)));
        // A null position lies in no circle.
        QVERIFY(!circle.is_point_in_geo_circle(GeoPoint(NUL, -122)));
    }

    void circle_validity_data() {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("radius");
        QTest::addColumn<bool>("valid");
        QTest::newRow("valid") << 45.0 << 10.0 << true;
        QTest::newRow("radius 0") << 45.0 << 0.0 << false;
        QTest::newRow("negative radius") << 45.0 << -1.0 << false;
        // Latitude 0 makes the centre invalid, and that alone invalidates the circle despite its
        // good radius.
        QTest::newRow("centre not valid") << 0.0 << 10.0 << false;
    }
    void circle_validity() {
        QFETCH(double, lat);
        QFETCH(double, radius);
        QFETCH(bool, valid);
        QCOMPARE(GeoCircle(GeoPoint(lat, -122), radius).is_valid_geo_circle(), valid);
        QVERIFY(!GeoCircle().is_valid_geo_circle());
    }

    // update_geo_trigger returns the latched state, not whether the given position is outside.
    // Once tripped, it keeps returning true until reset_geo_trigger.
    void trigger_trips_once_outside_and_stays() {
        const GeoPoint centre(45, -122);
        GeoTrigger trigger(GeoCircle(centre, 20));
        QVERIFY(!trigger.is_geo_trigger_tripped());
        QVERIFY(!trigger.update_geo_trigger(north_of(centre, 5)));  // inside: stays untripped
        QVERIFY(!trigger.is_geo_trigger_tripped());
        QVERIFY(trigger.update_geo_trigger(north_of(centre, 25)));  // outside: trips
        QVERIFY(trigger.is_geo_trigger_tripped());
        QVERIFY(trigger.update_geo_trigger(north_of(centre, 5)));  // inside again: still tripped
        QVERIFY(trigger.is_geo_trigger_tripped());
        trigger.reset_geo_trigger();
        QVERIFY(!trigger.update_geo_trigger(centre));
        // Trips the latch without a position. The centre would not trip it, so the true result
        // below can come only from this call.
        trigger.geo_trigger_trip();
        QVERIFY(trigger.update_geo_trigger(centre));
    }

    void point_json_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("present");
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        // The coordinates in the rows without a point are fillers; point_json reads them only when
        // present is true.
        QTest::newRow("null") << "null" << false << 0.0 << 0.0;
        QTest::newRow("empty") << "[]" << false << 0.0 << 0.0;
        QTest::newRow("pair") << "[45.5, -122.25]" << true << 45.5 << -122.25;
        QTest::newRow("integers") << "[45, -122]" << true << 45.0 << -122.0;
        // A missing second element becomes 0.0, whereas an explicit null, as in the next row,
        // becomes the null coordinate.
        QTest::newRow("one element") << "[12.5]" << true << 12.5 << 0.0;
        QTest::newRow("null entry") << "[null, 3.5]" << true << NUL << 3.5;
    }
    void point_json() {
        QFETCH(QString, text);
        QFETCH(bool, present);
        QFETCH(double, lat);
        QFETCH(double, lon);
        const auto point = GeoPoint::fromPointJson(Json::parse(text.toStdString()));
        QCOMPARE(point.has_value(), present);
        // The has_value comparison above leaves the slot on a mismatch, so an empty optional is
        // not dereferenced here.
        if (present) QCOMPARE(*point, GeoPoint(lat, lon));
    }

    void from_json_keeps_missing_coordinates() {
        GeoPoint p(3, 4);
        // Only the elements supplied are overwritten: 12.5 replaces 3 and the longitude 4 stays.
        // This differs from fromPointJson, which fills a missing longitude with 0.
        p.fromJson(json("[12.5]"));
        QCOMPARE(p, GeoPoint(12.5, 4));
        p.fromJson(json("[]"));
        QCOMPARE(p, GeoPoint(12.5, 4));
        // Elements after the second are ignored, not rejected.
        p.fromJson(json("[1.5, 2.5, 99]"));
        QCOMPARE(p, GeoPoint(1.5, 2.5));
        QVERIFY_THROWS_EXCEPTION(ValueError, p.fromJson(json("{\"lat\": 1}")));
        QVERIFY_THROWS_EXCEPTION(ValueError, p.fromJson(json("[\"45\", 1]")));
        // Neither rejected input changed the point: the object failed as a whole, the array at its
        // first element.
        QCOMPARE(p, GeoPoint(1.5, 2.5));
    }

    void to_json_writes_nulls() {
        QCOMPARE(GeoPoint(45.5, -122.25).toJson().dump(), std::string("[45.5,-122.25]"));
        QCOMPARE(GeoPoint(NUL, 1.0).toJson().dump(), std::string("[null,1.0]"));
        // A null survives reading and writing, so an absent coordinate does not turn into 0 on the
        // way.
        QCOMPARE(GeoPoint::fromPointJson(json("[null, 1.0]"))->toJson().dump(), std::string("[null,1.0]"));
    }

    void from_string_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<QString>("reason");
        QTest::newRow("plain") << "45.1,-122.2" << true << 45.1 << -122.2 << "";
        // Blanks around each part and a leading plus sign are accepted.
        QTest::newRow("blanks and plus") << " 45.1 , +122.2 " << true << 45.1 << 122.2 << "";
        QTest::newRow("exponent") << "4.51e1,-1.222e2" << true << 45.1 << -122.2 << "";
        QTest::newRow("zero") << "0,0" << true << 0.0 << 0.0 << "";
        // The reason column holds only the tail of the message; from_string puts the fixed prefix
        // and the input text in front of it.
        QTest::newRow("no comma") << "45.1" << false << 0.0 << 0.0 << "expected 2 values separated by a comma, got 1";
        QTest::newRow("three parts") << "1,2,3" << false << 0.0 << 0.0
                                     << "expected 2 values separated by a comma, got 3";
        QTest::newRow("not a number") << "45.1,abc" << false << 0.0 << 0.0
                                      << "could not convert string to float: 'abc'";
        QTest::newRow("trailing text") << "45.1x,1" << false << 0.0 << 0.0
                                       << "could not convert string to float: '45.1x'";
        // An empty part still counts as a part, so this fails on the number and not on the count
        // of values.
        QTest::newRow("empty part") << ",1" << false << 0.0 << 0.0 << "could not convert string to float: ''";
    }
    void from_string() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(QString, reason);
        try {
            const GeoPoint p = GeoPoint::from_string(text.toStdString());
            // Reached only when parsing succeeded, so a row marked as bad fails here; the check in
            // the handler covers the opposite case.
            QVERIFY2(ok, "no error");
            QCOMPARE(p, GeoPoint(lat, lon));
        } catch (const ValueError& e) {
            QVERIFY2(!ok, e.what());
            // Passing both arguments to one arg() call replaces them together, so a percent
            // sequence inside the text would not be expanded again.
            QCOMPARE(QString(e.what()), QString("GeoPoint: Invalid point string specified %1 %2").arg(text, reason));
        }
    }

    void text_form_data() {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<QString>("text");
        QTest::newRow("fractions") << 45.5 << -122.25 << "45.5,-122.25";
        QTest::newRow("whole degrees") << 45.0 << 5.0 << "45.0,5.0";
        QTest::newRow("tiny") << 0.00001 << 1e-7 << "1e-05,1e-07";
        // The text uses the fewest digits that still read back as the same double: 0.1 + 0.2 needs
        // 17, and -1/3 needs 16.
        QTest::newRow("shortest round trip") << 0.1 + 0.2 << -1.0 / 3 << "0.30000000000000004,-0.3333333333333333";
        QTest::newRow("null") << NUL << 2.5 << "None,2.5";
    }
    void text_form() {
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(GeoPoint(lat, lon).text()), text);
    }

    void text_form_reads_back_exactly() {
        // The fixed seed makes a failure repeatable.
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> lat(-90, 90), lon(-180, 180);
        for (int i = 0; i < 2000; ++i) {
            const GeoPoint p(lat(rng), lon(rng));
            // Point equality is exact, so text() must keep every bit of both coordinates for this
            // to hold.
            QCOMPARE(GeoPoint::from_string(p.text()), p);
        }
    }

    void equality() {
        QVERIFY(GeoPoint(45, -122) == GeoPoint(45, -122));
        // The neighbouring double is already a different point; equality allows no tolerance.
        QVERIFY(GeoPoint(45, -122) != GeoPoint(45, std::nextafter(-122.0, 0.0)));
        QVERIFY(GeoPoint(0.0, 1) == GeoPoint(-0.0, 1));
        QVERIFY(GeoPoint(NUL, 1) == GeoPoint(NUL, 1));
        QVERIFY(GeoPoint(NUL, 1) != GeoPoint(0, 1));
        // Two absent points are equal, while an absent and a present one differ in either order.
        QVERIFY(GeoPoint::are_geo_points_equal(std::nullopt, std::nullopt));
        QVERIFY(!GeoPoint::are_geo_points_equal(GeoPoint(1, 2), std::nullopt));
        QVERIFY(!GeoPoint::are_geo_points_equal(std::nullopt, GeoPoint(1, 2)));
        QVERIFY(GeoPoint::are_geo_points_equal(GeoPoint(1, 2), GeoPoint(1, 2)));
    }

    void meters_to_degrees_data() {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("metres");
        QTest::addColumn<double>("bearing");
        QTest::addColumn<double>("degrees");
        // One kilometre of arc in degrees, about 0.008993, on a sphere of 6371 km.
        const double north_km = 180 / std::numbers::pi / 6371;  // degrees(1 / 6371)
        QTest::newRow("north at 45") << 45.0 << 1000.0 << 360.0 << north_km;
        QTest::newRow("north at 10") << 10.0 << 1000.0 << 360.0 << north_km;
        QTest::newRow("south is as far") << 45.0 << 1000.0 << 180.0 << north_km;
        // At latitude 60 a degree of longitude is half as long, so 1000 m east spans about
        // 0.017986 degrees.
        QTest::newRow("east at 60 is twice as many degrees") << 60.0 << 1000.0 << 90.0 << 2 * north_km;
        QTest::newRow("ten kilometres") << 45.0 << 10000.0 << 360.0 << 10 * north_km;
        QTest::newRow("zero") << 45.0 << 0.0 << 360.0 << 0.0;
    }
    void meters_to_degrees() {
        QFETCH(double, lat);
        QFETCH(double, metres);
        QFETCH(double, bearing);
        QFETCH(double, degrees);
        const double got = GeoPoint(lat, -122).meters_to_degrees(metres, bearing);
        QVERIFY(got >= 0);
        // The absolute part of the tolerance serves the zero row, where a relative one would allow
        // nothing.
        QVERIFY2(std::abs(got - degrees) <= 1e-9 + 1e-9 * degrees, qPrintable(QString::number(got, 'g', 17)));
    }

    void within_circle_in_plain_degrees() {
        // At latitude 80 a degree of longitude is much shorter than one of latitude. withinCircle
        // ignores this and compares raw degree differences, so longitude -121 counts as exactly 1
        // away.
        const GeoPoint centre(80, -122);
        QVERIFY(centre.withinCircle(GeoPoint(80, -121), 1.0));  // boundary included
        QVERIFY(!centre.withinCircle(GeoPoint(80, std::nextafter(-121.0, 0.0)), 1.0));
        QVERIFY(centre.withinCircle(GeoPoint(80.6, -121.2), 1.0));  // 0.36 + 0.64 = 1
        // With the radius from meters_to_degrees: 9 km north is within 10 km, 11 km is not.
        const double radius = centre.meters_to_degrees(10000, 360);
        // A point due north differs in latitude only, so the unscaled longitude cannot affect this
        // comparison with a radius taken along bearing 360.
        QVERIFY(centre.withinCircle(north_of(centre, 9000), radius));
        QVERIFY(!centre.withinCircle(north_of(centre, 11000), radius));
    }

    void region_inside_data() {
        QTest::addColumn<QString>("polygon");
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<bool>("inside");
        // The last vertex joins back to the first without being repeated. That closing edge is the
        // left side of the square, and the centre and left rows could not both hold without it.
        const QString square = "[[0,0],[0,1],[1,1],[1,0]]";  // [lat, lon]
        QTest::newRow("square centre") << square << 0.5 << 0.5 << true;
        QTest::newRow("square right of it") << square << 0.5 << 1.5 << false;
        QTest::newRow("square left of it") << square << 0.5 << -0.5 << false;
        // The top edge belongs to the region and the bottom edge does not. Two regions that share
        // a horizontal edge therefore do not both claim a point on it.
        QTest::newRow("square top edge") << square << 1.0 << 0.5 << true;
        QTest::newRow("square bottom edge") << square << 0.0 << 0.5 << false;
        QTest::newRow("square above") << square << 1.5 << 0.5 << false;
        // A U open to the north: the notch between its arms is outside.
        const QString u = "[[0,0],[3,0],[3,1],[1,1],[1,2],[3,2],[3,3],[0,3]]";
        QTest::newRow("U left arm") << u << 2.0 << 0.5 << true;
        // Looking east from the notch, latitude 2 crosses the right arm's sides at longitudes 2
        // and 3. An even number of crossings means outside.
        QTest::newRow("U notch") << u << 2.0 << 1.5 << false;
        QTest::newRow("U right arm") << u << 2.0 << 2.5 << true;
        QTest::newRow("U base") << u << 0.5 << 1.5 << true;
        // A ray level with a vertex counts it once.
        const QString diamond = "[[0,1],[1,2],[2,1],[1,0]]";
        QTest::newRow("diamond at vertex level") << diamond << 1.0 << 0.5 << true;
        // The line east from here meets the vertices at longitudes 0 and 2. Each is shared by two
        // edges but counts once, giving two crossings, hence outside; from 0.5 only the second is
        // met.
        QTest::newRow("diamond left of vertex") << diamond << 1.0 << -0.5 << false;
        QTest::newRow("diamond right of vertex") << diamond << 1.0 << 2.5 << false;
        QTest::newRow("no points") << "[]" << 0.5 << 0.5 << false;
    }
    void region_inside() {
        QFETCH(QString, polygon);
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(bool, inside);
        Region region;
        // Each row needs a new Region because fromJson appends points to those already there.
        region.fromJson(Json{{"name", "R"}, {"points", Json::parse(polygon.toStdString())}});
        QCOMPARE(region.withinRegion(GeoPoint(lat, lon)), inside);
        QVERIFY(!region.withinRegion(std::nullopt));
    }

    void region_json() {
        const std::string text = R"({"name":"Pacific Northwest","points":[[49.0,-125.5],[49.0,-116.0],[42.0,-116.0]]})";
        Region region;
        region.fromJson(Json::parse(text));
        QCOMPARE(region.name, std::string("Pacific Northwest"));
        QCOMPARE(region.points.size(), std::size_t(3));
        // The output must match byte for byte: name before points, no blanks, and whole degrees
        // written with ".0".
        QCOMPARE(region.toJson().dump(), text);

        // Reading again appends the points and keeps the name when none is given.
        region.fromJson(json(R"({"points": [[1.5, 2.5]]})"));
        QCOMPARE(region.name, std::string("Pacific Northwest"));
        QCOMPARE(region.points.size(), std::size_t(4));
        QCOMPARE(region.points.back(), GeoPoint(1.5, 2.5));

        QCOMPARE(Region().toJson().dump(), std::string(R"({"name":"","points":[]})"));
        QVERIFY_THROWS_EXCEPTION(ValueError, region.fromJson(json(R"({"name": 5})")));
        // Each entry of points must itself be a valid point; a bare number is refused.
        QVERIFY_THROWS_EXCEPTION(ValueError, region.fromJson(json(R"({"points": [3]})")));
    }
};

VELMOR_TEST_GUILESS_MAIN(TestGeo)
#include "tst_geo.moc"
