// Track matching: GPS traces driven on synthetic layouts (a circle, a figure of eight, the long
// and short configurations of one venue, a bypass variant, a stage whose start and finish lie
// apart) against candidate outlines, with the confidence class of the best one.
#include "racecalc/track/track_matching.h"

#include "core/errors.h"
#include "track_path_kit.h"

#include "support/numbers.h"
#include "support/test_main.h"
#include <cmath>
#include <map>
#include <numbers>

using namespace velmor;
using namespace velmor::testing;

namespace {


using Xy = std::pair<double, double>;

// The Plane decides where on earth the metres land, so a trace and the outlines it is matched
// against must be converted with the same one. An empty list gives an empty result.
std::vector<GeoPoint> to_geo(const std::vector<Xy>& xy, const Plane& plane) {
    std::vector<GeoPoint> out;
    for (const auto& [x, y] : xy) out.push_back(plane.at(x, y));
    return out;
}

// The layouts, as vertices in metres. Closed layouts end on their first vertex.
std::map<QString, std::vector<Xy>> layouts() {
    // The keys double as candidate names: candidates() looks them up here and track() copies them
    // into the TrackMap, so renaming one means changing the test rows as well.
    std::map<QString, std::vector<Xy>> out;
    out["circle"] = Path().arc(200, 2 * PI, true).xy();
    {
        // Two lobes of radius 60 m, centred 150 m either side of the crossing and joined by
        // tangents. sin(alpha) = 60/150 gives alpha of about 23.6 degrees and a tangent of about
        // 137.5 m from crossing to lobe. Each lobe turns 180 + 2 * 23.6, about 227 degrees, the
        // first to the right and the second to the left, so the path passes straight through the
        // crossing and ends on its starting point and heading.
        const double d = 150, r = 60, alpha = std::asin(r / d), half = d * std::cos(alpha);
        Path p(10, alpha);
        p.straight(half).arc(r, PI + 2 * alpha, false).straight(2 * half).arc(r, PI + 2 * alpha, true).straight(half);
        out["eight"] = p.xy();
    }
    // One venue: the long configuration runs 800 m along the bottom, the short one turns up at
    // 400 m; both share the first 380 m of the bottom straight, the left side and the top.
    out["long"] = Path()
                      .straight(760).arc(20, PI / 2, true).straight(260).arc(20, PI / 2, true)
                      .straight(760).arc(20, PI / 2, true).straight(260).arc(20, PI / 2, true)
                      .xy();
    // About 1366 m against 2166 m for the long one, with about 1043 m in common. That is 48 % of
    // the long outline but 76 % of the short one, which is why offering only the wrong
    // configuration gives different classes in the two directions.
    out["short"] = Path()
                       .straight(360).arc(20, PI / 2, true).straight(260).arc(20, PI / 2, true)
                       .straight(360).arc(20, PI / 2, true).straight(260).arc(20, PI / 2, true)
                       .xy();
    // The circle with a bypass: 20 degrees of it pushed 40 m outwards.
    {
        // A copy, so pushing vertices outwards leaves the plain circle in the map untouched.
        auto v = out["circle"];
        for (auto& [x, y] : v) {
            // The angle is seen from the circle's centre at (0, 200) and is fixed before x and y
            // change, so both shifts use the same direction. The layout starts at -90 degrees,
            // well away from the window of about 11 to 31 degrees, so the start point does not
            // move.
            const double a = std::atan2(y - 200, x);
            if (a > 0.2 && a < 0.2 + PI / 9) {
                x += 40 * std::cos(a);
                y += 40 * std::sin(a);
            }
        }
        out["bypass"] = v;
    }
    // A stage: start and finish 1.1 km apart.
    out["stage"] = Path().straight(300).arc(150, PI / 2, true).straight(300).arc(150, PI / 2, false).straight(300)
                       .xy();
    // The same road with its vertices in opposite order, so that its start is the other layout's
    // finish. Only the direction tells the two apart.
    out["stage reversed"] = std::vector<Xy>(out["stage"].rbegin(), out["stage"].rend());
    return out;
}

// A name beginning with "stage" marks an open layout, which gets its last vertex as finish point;
// other tracks keep the default finish_point. An empty outline returns early because front() and
// back() need an element.
TrackMap track(const QString& name, const std::vector<Xy>& xy, const Plane& plane = {}) {
    TrackMap t;
    t.track_id = name.toStdString();
    t.name = name.toStdString();
    t.map_points = to_geo(xy, plane);
    if (t.map_points.empty()) return t;
    t.start_finish_point = t.map_points.front();
    if (name.startsWith("stage")) t.finish_point = t.map_points.back();
    return t;
}

// Positions every `step` metres along a layout from fraction `from` to fraction `to` of its
// length, `offset` metres to the left of the driving direction, in driving order or reversed.
std::vector<GeoPoint> drive(const std::vector<Xy>& v, double from = 0, double to = 1, double offset = 3,
                            bool reverse = false, double step = 7, const Plane& plane = {}) {
    // cum[i] is the distance along the layout at vertex i. The layout needs at least two vertices,
    // because the sampling loop reads cum[j + 1] at once.
    std::vector<double> cum{0};
    for (std::size_t i = 1; i < v.size(); ++i)
        cum.push_back(cum.back() + std::hypot(v[i].first - v[i - 1].first, v[i].second - v[i - 1].second));
    std::vector<GeoPoint> out;
    std::size_t j = 0;
    // The 1e-9 keeps a sample that falls exactly on the end from being lost to rounding. A full
    // circle of about 1257 m in 7 m steps gives 180 positions, the last one short of the end.
    for (double s = from * cum.back(); s <= to * cum.back() + 1e-9; s += step) {
        while (j + 2 < v.size() && cum[j + 1] < s) ++j;
        // The while loop only moves j forward, which works because s grows. It stops at the
        // segment containing s, and at the latest on the last segment, so j + 1 stays a valid
        // index.
        const double len = cum[j + 1] - cum[j];
        const double t = (s - cum[j]) / len;
        const double dx = (v[j + 1].first - v[j].first) / len, dy = (v[j + 1].second - v[j].second) / len;
        // (dx, dy) is the unit direction of the segment and (-dy, dx) its left-hand normal. On the
        // circle, which is driven with a left turn, a positive offset therefore lies on the
        // inside.
        out.push_back(plane.at(v[j].first + t * dx * len - offset * dy, v[j].second + t * dy * len + offset * dx));
    }
    // Reversing comes after the offset, so a reversed drive visits exactly the same positions in
    // opposite order. Coverage and distances stay comparable with the forward drive and only the
    // direction differs.
    if (reverse) std::reverse(out.begin(), out.end());
    return out;
}

// Keeps the order of the names and repeats a track whose name is repeated; the stable order test
// relies on both. A name that is not a layout makes at() throw std::out_of_range.
std::vector<TrackMap> candidates(const QStringList& names, const Plane& plane = {}) {
    const auto all = layouts();
    std::vector<TrackMap> out;
    for (const auto& n : names) out.push_back(track(n, all.at(n), plane));
    return out;
}

// An empty string stands for "no best match", so a failed match compares unequal to any layout
// name instead of dereferencing a null result.
QString best_name(const TrackMatchResult& r) {
    return r.best() ? QString::fromStdString(r.best()->track.name) : QString();
}

QString describe(const TrackMatchResult& r) {
    QStringList parts;
    for (const auto& s : r.ranked)
        parts << QString("%1: score %2 coverage %3 excess %4 direction %5")
                     .arg(QString::fromStdString(s.track.name))
                     .arg(s.score)
                     .arg(s.coverage)
                     .arg(s.excess)
                     .arg(s.direction_agreement);
    return QString::fromStdString(r.confidence) + " | " + parts.join("; ");
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the table for the
// slot of the same name, which then runs once per row. QFETCH finds a column by its name and needs
// the same type as in addColumn. The slots share no members, so each one builds its own layouts,
// trace and settings.
class TestTrackMatching : public QObject {
    Q_OBJECT
private slots:
    void confidence_data() {
        QTest::addColumn<QString>("driven");
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<bool>("reverse");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<double>("exact_coverage");
        QTest::addColumn<double>("min_margin");
        QTest::addColumn<QString>("best");
        QTest::addColumn<QString>("confidence");
        // The streamed values must follow the order of the addColumn calls, which is not the order
        // of the parameters here: names, best and confidence come early so that the rows can leave
        // the rest at their defaults.
        auto row = [](const char* tag, const char* driven, QStringList names, const char* best, const char* confidence,
                      double from = 0, double to = 1, bool reverse = false, double exact_coverage = 0.95,
                      double min_margin = 0.1) {
            QTest::newRow(tag) << QString(driven) << from << to << reverse << names << exact_coverage << min_margin
                               << QString(best) << QString(confidence);
        };
        // Wherever several candidates are offered, the expected one is not listed first. Input
        // order alone can therefore not produce the right answer.
        row("circle, full lap", "circle", {"eight", "circle"}, "circle", "exact");
        row("figure of eight, full lap", "eight", {"circle", "eight", "short"}, "eight", "exact");
        row("short configuration", "short", {"long", "short"}, "short", "exact");
        row("long configuration", "long", {"short", "long"}, "long", "exact");
        row("short configuration, only the long offered", "short", {"long"}, "long", "none");
        row("long configuration, only the short offered", "long", {"short"}, "short", "ambiguous");
        // The only candidate lies under the whole trace, yet the class is not exact: the wrong
        // direction alone is enough to prevent it.
        row("circle driven backwards", "circle", {"circle"}, "circle", "ambiguous", 0, 1, true);
        row("stage", "stage", {"stage reversed", "stage"}, "stage", "exact");
        row("stage driven backwards", "stage", {"stage", "stage reversed"}, "stage reversed", "exact", 0, 1, true);
        // The bypass differs from the circle over just 20 of 360 degrees, so the two scores lie
        // close together. This row and the next place the winner's lead between 0.05 and 0.1.
        row("bypass variant within the margin", "circle", {"bypass", "circle"}, "circle", "ambiguous");
        row("bypass variant, smaller margin", "circle", {"bypass", "circle"}, "circle", "exact", 0, 1, false, 0.95,
            0.05);
        row("bypass driven", "bypass", {"circle", "bypass"}, "bypass", "ambiguous");
        // Part of a lap: the required coverage scales with the trace's share of the track
        // length below 60 %, and under 30 % nothing is exact.
        row("45 % of a lap", "circle", {"circle"}, "circle", "exact", 0, 0.45, false, 0.5);
        row("32 % of a lap", "circle", {"circle"}, "circle", "exact", 0.5, 0.82, false, 0.5);
        // About 0.25 of the track is covered, more than the 0.1 asked for even without scaling, so
        // only the 30 % floor can keep this row from being exact.
        row("25 % of a lap", "circle", {"circle"}, "circle", "ambiguous", 0, 0.25, false, 0.1);
        // The same trace as in the 45 % row above but with the default 0.95: the scaled
        // requirement is still more than 45 % of a lap can cover.
        row("45 % of a lap, full requirement", "circle", {"circle"}, "circle", "ambiguous", 0, 0.45);
        row("10 % of the long configuration", "long", {"long"}, "long", "ambiguous", 0.1, 0.2, false, 0.1);
    }
    void confidence() {
        QFETCH(QString, driven);
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(bool, reverse);
        QFETCH(QStringList, names);
        QFETCH(double, exact_coverage);
        QFETCH(double, min_margin);
        QFETCH(QString, best);
        QFETCH(QString, confidence);
        TrackMatchSettings settings;
        settings.exact_coverage = exact_coverage;
        settings.min_margin = min_margin;
        const auto r = match_track(drive(layouts().at(driven), from, to, 3, reverse), candidates(names), settings);
        // Poor candidates stay in the ranking with a low score; only outlines that cannot be
        // scored are dropped, and these rows contain none.
        QCOMPARE(r.ranked.size(), std::size_t(names.size()));
        QVERIFY2(best_name(r) == best && r.confidence == confidence.toStdString(), qPrintable(describe(r)));
        for (std::size_t i = 1; i < r.ranked.size(); ++i) QVERIFY(r.ranked[i - 1].score >= r.ranked[i].score);
    }

    // A full lap 3 m beside the outline: coverage and direction near 1, no excess, a median error
    // of 3 m; driven the other way round the direction drops to 0 and the score by 0.2.
    void measures_of_a_full_lap() {
        const auto circle = layouts().at("circle");
        const auto forward = match_track(drive(circle), candidates({"circle"}));
        const auto& f = *forward.best();
        QVERIFY(f.coverage > 0.99);
        QCOMPARE(f.excess, 0.0);
        // The tolerance allows for the outline being a polygon: on the inside of the bend, a
        // position near a vertex lies slightly closer to the neighbouring segment than the 3 m
        // offset.
        QVERIFY(std::abs(f.median_error_m - 3) < 0.2);
        QCOMPARE(f.direction_agreement, 1.0);
        // With no excess and full direction agreement the score is the coverage plus 0.2, the
        // whole direction bonus. The backward lap below loses exactly this part.
        QVERIFY(std::abs(f.score - (f.coverage + 0.2)) < 1e-12);

        const auto backward = match_track(drive(circle, 0, 1, 3, true), candidates({"circle"}));
        const auto& b = *backward.best();
        QCOMPARE(b.direction_agreement, 0.0);
        QVERIFY(std::abs(f.score - b.score - 0.2) < 0.01);
    }

    void trace_far_away() {
        // The offset points inwards, so the trace passes the centre and ends up 2800 m beyond it,
        // about 2600 m from the nearest part of the outline.
        const auto trace = drive(layouts().at("circle"), 0, 1, 3000);
        const auto r = match_track(trace, candidates({"circle"}));
        QCOMPARE(r.confidence, std::string("none"));
        // The candidate is still ranked, so best() may be dereferenced although the class is
        // "none". With no position inside the corridor there is no error to take a median of,
        // hence the infinity below.
        QCOMPARE(r.best()->excess, 1.0);
        QCOMPARE(r.best()->coverage, 0.0);
        QVERIFY(std::isinf(r.best()->median_error_m));
        QCOMPARE(r.best()->direction_agreement, 0.0);
    }

    void nothing_to_match_data() {
        QTest::addColumn<int>("trace_points");
        QTest::addColumn<QString>("outline");  // "circle", "none" (no candidates), "point", "dot", "empty"
        QTest::newRow("one trace point") << 1 << "circle";
        QTest::newRow("no trace") << 0 << "circle";
        QTest::newRow("no candidates") << 200 << "none";
        QTest::newRow("outline of one point") << 200 << "point";
        QTest::newRow("outline of one point repeated") << 200 << "dot";
        QTest::newRow("empty outline") << 200 << "empty";
    }
    void nothing_to_match() {
        QFETCH(int, trace_points);
        QFETCH(QString, outline);
        auto trace = drive(layouts().at("circle"));
        // The circle yields 180 positions at most, so 200 pads the trace with default-constructed
        // points, while 1 and 0 cut it down to less than a line.
        trace.resize(std::size_t(trace_points));
        std::vector<TrackMap> tracks;
        // "none" matches no branch and leaves the candidate list empty. "point" and "dot" both
        // describe an outline without length, once with a single vertex and once with three equal
        // ones.
        if (outline == "circle") tracks = candidates({"circle"});
        if (outline == "point") tracks.push_back(track("point", {{0, 0}}));
        if (outline == "dot") tracks.push_back(track("dot", {{0, 0}, {0, 0}, {0, 0}}));
        if (outline == "empty") tracks.push_back(track("empty", {}));
        const auto r = match_track(trace, tracks);
        QVERIFY(r.ranked.empty());
        QVERIFY(!r.best());
        QCOMPARE(r.confidence, std::string("none"));
    }

    void unscorable_candidates_are_left_out() {
        auto tracks = candidates({"circle"});
        // One unusable outline goes before the circle and one after it, so dropping them must not
        // depend on their position. The exact class shows that they do not count as rivals for the
        // margin either.
        tracks.insert(tracks.begin(), track("point", {{0, 0}}));
        tracks.push_back(track("dot", {{5, 5}, {5, 5}}));
        const auto r = match_track(drive(layouts().at("circle")), tracks);
        QCOMPARE(r.ranked.size(), std::size_t(1));
        QCOMPARE(best_name(r), QString("circle"));
        QCOMPARE(r.confidence, std::string("exact"));
    }

    void corridor_must_be_positive_data() {
        QTest::addColumn<double>("corridor");
        QTest::newRow("0") << 0.0;
        QTest::newRow("negative") << -5.0;
        // NaN compares false with everything, so a plain test for corridor <= 0 would let it
        // through.
        QTest::newRow("not a number") << NaN;
    }
    void corridor_must_be_positive() {
        QFETCH(double, corridor);
        TrackMatchSettings settings;
        settings.corridor_m = corridor;
        try {
            // Trace and candidates are empty on purpose: the settings have to be checked before
            // the early result for nothing to match, or no error would appear.
            match_track({}, {}, settings);
            QFAIL("no error");
        } catch (const ValueError& e) {
            QCOMPARE(QString(e.what()), QString("corridor_m must be positive"));
        }
    }

    // A square of four 500 m segments (long against the corridor), upright or turned 45 degrees,
    // and a lap just inside or just outside the corridor: every segment near a point is found.
    void corridor_boundary_data() {
        QTest::addColumn<double>("corridor");
        QTest::addColumn<double>("offset");
        QTest::addColumn<double>("turn");
        QTest::addColumn<bool>("inside");
        QTest::newRow("5 m corridor, 4.9 m off") << 5.0 << 4.9 << 0.0 << true;
        QTest::newRow("5 m corridor, 5.1 m off") << 5.0 << 5.1 << 0.0 << false;
        QTest::newRow("turned, 4.9 m off") << 5.0 << 4.9 << PI / 4 << true;
        QTest::newRow("turned, 5.1 m off") << 5.0 << 5.1 << PI / 4 << false;
        QTest::newRow("0.4 m corridor, 0.39 m off") << 0.4 << 0.39 << 0.3 << true;
        QTest::newRow("0.4 m corridor, 0.41 m off") << 0.4 << 0.41 << 0.3 << false;
        QTest::newRow("100 m corridor, 99 m off") << 100.0 << 99.0 << 0.3 << true;
    }
    void corridor_boundary() {
        QFETCH(double, corridor);
        QFETCH(double, offset);
        QFETCH(double, turn);
        QFETCH(bool, inside);
        std::vector<Xy> square;
        for (int k = 0; k <= 4; ++k) {
            const double a = turn + k * PI / 2;
            // A corner radius of 500 / sqrt(2), about 353.6 m, gives sides of 500 m. With turn 0
            // the corners lie on the axes and the sides run diagonally; a turn of 45 degrees makes
            // the sides parallel to the axes.
            square.push_back({500 / std::sqrt(2.0) * std::cos(a), 500 / std::sqrt(2.0) * std::sin(a)});
        }
        // Keep the trace off the corners, where the distance to the next side would count.
        std::vector<GeoPoint> trace;
        for (int side = 0; side < 4; ++side) {
            // The middle half of a side ends 125 m from the corners, beyond even the 100 m
            // corridor, so the adjoining side cannot pick up a position.
            const auto piece = drive({square[std::size_t(side)], square[std::size_t(side) + 1]}, 0.25, 0.75, offset,
                                     false, 3);
            trace.insert(trace.end(), piece.begin(), piece.end());
        }
        TrackMatchSettings settings;
        settings.corridor_m = corridor;
        const auto r = match_track(trace, {track("square", square)}, settings);
        const auto& s = *r.best();
        QCOMPARE(s.excess, inside ? 0.0 : 1.0);
        // Only 250 m of each 500 m side are driven, yet full coverage is expected: a segment
        // counts as a whole once a position lies within the corridor.
        QCOMPARE(s.coverage, inside ? 1.0 : 0.0);
        if (inside) QVERIFY(std::abs(s.median_error_m - offset) < 1e-6);
    }

    // Standing in the paddock: the slow points are dropped only when both the speeds and the
    // minimum speed are given; points with a null speed stay.
    void speed_filter_data() {
        QTest::addColumn<bool>("with_speeds");
        QTest::addColumn<bool>("with_minimum");
        QTest::addColumn<bool>("null_paddock_speed");
        QTest::addColumn<bool>("paddock_dropped");
        QTest::newRow("speeds and minimum") << true << true << false << true;
        QTest::newRow("speeds only") << true << false << false << false;
        QTest::newRow("minimum only") << false << true << false << false;
        QTest::newRow("null paddock speed") << true << true << true << false;
    }
    void speed_filter() {
        QFETCH(bool, with_speeds);
        QFETCH(bool, with_minimum);
        QFETCH(bool, null_paddock_speed);
        QFETCH(bool, paddock_dropped);
        auto trace = drive(layouts().at("circle"));
        std::vector<std::optional<double>> speeds(trace.size(), 40.0);
        for (int i = 0; i < 150; ++i) {
            // Each position needs its own entry in speeds, since a filtered match requires equal
            // lengths. With about 180 positions on the track, the 150 here are some 45 % of the
            // trace, enough to spoil an exact match if they stay.
            trace.push_back(Plane().at(600 + i * 0.01, 50));  // the paddock, 400 m off the track
            speeds.push_back(null_paddock_speed ? std::nullopt : std::optional<double>(0.3));
        }
        TrackMatchSettings settings;
        if (with_speeds) settings.speeds_ms = speeds;
        if (with_minimum) settings.min_speed_ms = 2.0;
        const auto r = match_track(trace, candidates({"circle"}), settings);
        QCOMPARE(r.best()->excess == 0.0, paddock_dropped);
        QCOMPARE(r.confidence, std::string(paddock_dropped ? "exact" : "ambiguous"));
    }

    void speeds_of_another_length() {
        const auto trace = drive(layouts().at("circle"));
        TrackMatchSettings settings;
        settings.speeds_ms = std::vector<std::optional<double>>(trace.size() - 1, 40.0);
        // One speed too few does no harm while no minimum is set, because the speeds are not used
        // then. Setting the minimum below turns the same input into an error.
        QCOMPARE(match_track(trace, candidates({"circle"}), settings).confidence, std::string("exact"));
        settings.min_speed_ms = 2.0;
        try {
            match_track(trace, candidates({"circle"}), settings);
            QFAIL("no error");
        } catch (const ValueError& e) {
            QCOMPARE(QString(e.what()), QString("speeds_ms must be the same length as trace"));
        }
    }

    // Samples without a fix (a null coordinate, or 0 where the receiver had none) are no
    // positions: they neither poison the projection nor count as excess.
    void positions_without_fix_are_left_out() {
        auto trace = drive(layouts().at("circle"));
        // The four insertions cover a missing latitude, both coordinates 0, a longitude of 0 alone
        // and a missing longitude: one bad coordinate is enough to discard the sample.
        trace.insert(trace.begin() + 10, GeoPoint(NaN, -122.0));
        trace.insert(trace.begin() + 50, GeoPoint(0, 0));
        trace.insert(trace.begin() + 90, GeoPoint(45.0, 0));
        trace.push_back(GeoPoint(45.0, NaN));
        const auto r = match_track(trace, candidates({"circle", "eight"}));
        QCOMPARE(best_name(r), QString("circle"));
        QCOMPARE(r.best()->excess, 0.0);
        QCOMPARE(r.confidence, std::string("exact"));
        // Two samples, but only one can be a position, so this ends like a trace of a single
        // point, with no best match.
        QVERIFY(!match_track({GeoPoint(NaN, NaN), Plane().at(0, 0)}, candidates({"circle"})).best());
    }

    // The same layouts on the equator and across the antimeridian match as they do elsewhere.
    void anywhere_on_earth_data() {
        QTest::addColumn<double>("lat0");
        QTest::addColumn<double>("lon0");
        QTest::newRow("equator") << 0.0 << 30.0;
        // 0.001 degrees of longitude is about 107 m at this latitude, less than the circle's 200 m
        // radius, so the outline has vertices on both sides of the antimeridian.
        QTest::newRow("antimeridian") << -16.8 << 179.999;
        QTest::newRow("antimeridian and equator") << 0.0005 << -179.9995;
        // A degree of longitude is only about 0.35 times as long here as on the equator, so a
        // projection that ignored the latitude would stretch the layouts.
        QTest::newRow("far north") << 69.5 << 18.9;
    }
    void anywhere_on_earth() {
        QFETCH(double, lat0);
        QFETCH(double, lon0);
        const Plane plane{lat0, lon0};
        for (const QString driven : {"circle", "eight", "short", "long"}) {
            const auto trace = drive(layouts().at(driven), 0, 1, 3, false, 7, plane);
            const auto r = match_track(trace, candidates({"circle", "eight", "short", "long"}, plane));
            QVERIFY2(best_name(r) == driven && r.confidence == "exact", qPrintable(driven + ": " + describe(r)));
            QVERIFY(r.best()->coverage > 0.95);
        }
    }

    // A road and a trace laid evenly either side of the antimeridian (a plain mean longitude
    // of 0, on the far side of the earth).
    void straight_across_the_antimeridian() {
        const Plane plane{-17.0, 180.0};
        std::vector<Xy> road;
        for (int x = -1000; x <= 1000; x += 10) road.push_back({x, 0});
        std::vector<GeoPoint> trace;
        for (int x = -996; x <= 996; x += 8) trace.push_back(plane.at(x, 3));
        // The name "stage" makes track() set a finish point, as the ends of this road lie 2 km
        // apart.
        const auto r = match_track(trace, {track("stage", road, plane)});
        QCOMPARE(r.confidence, std::string("exact"));
        QVERIFY(r.best()->coverage > 0.99);
        QVERIFY(std::abs(r.best()->median_error_m - 3) < 0.01);
    }

    void stable_order_of_equal_scores() {
        auto tracks = candidates({"circle", "circle", "circle"});
        // Renamed only after building, because candidates() needs the layout's key. The outlines
        // are identical, so the scores tie and the names show whether the input order survived the
        // sorting.
        tracks[0].name = "a";
        tracks[1].name = "b";
        tracks[2].name = "c";
        const auto r = match_track(drive(layouts().at("circle")), tracks);
        QCOMPARE(r.ranked.size(), std::size_t(3));
        QCOMPARE(r.ranked[0].track.name, std::string("a"));
        QCOMPARE(r.ranked[1].track.name, std::string("b"));
        QCOMPARE(r.ranked[2].track.name, std::string("c"));
        // The same lap is exact against a single circle; here the lead over the runner-up is 0,
        // which no positive margin accepts.
        QCOMPARE(r.confidence, std::string("ambiguous"));
    }
};

// The moc include has to follow the class, because a Q_OBJECT class defined in a .cpp file needs
// its generated code in the same translation unit.
VELMOR_TEST_GUILESS_MAIN(TestTrackMatching)
#include "tst_track_matching.moc"
