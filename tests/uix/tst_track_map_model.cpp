// The track map's logic: projection, thinning, the live window, the fit, heat colouring, icons
// and markers, on the model without a window.
#include "uix/track/track_map_model.h"

#include "support/log_capture.h"
#include "track_view_kit.h"

#include "support/qtest_lean.h"
#include "support/test_main.h"

#include <cmath>
#include <memory>
#include <numbers>

using velmor::GeoPoint;
using velmor::uix::HeatValues;
using velmor::uix::PixelPoint;
using velmor::uix::TrackMapModel;
using velmor::testing::points_east;

namespace {

// Degrees of longitude for a projected distance (radians).
double model_kit_deg(double radians) { return radians * 180.0 / std::numbers::pi; }

// A model of that size with an outline square of about 1 km at 45 N.
std::unique_ptr<TrackMapModel> model_kit_square(double w = 200, double h = 100) {
    auto m = std::make_unique<TrackMapModel>();
    m->set_size(w, h);
    m->setTrackPoints({{45.0, -122.0}, {45.0, -121.99}, {45.01, -121.99}, {45.01, -122.0}});
    return m;
}

std::shared_ptr<HeatValues> model_kit_heat(std::initializer_list<double> v) { return std::make_shared<HeatValues>(v); }

}  // namespace

class TestTrackMapModel : public QObject {
    Q_OBJECT

private slots:
    void projection_data() {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<bool>("warns");
        QTest::newRow("equator") << 0.0 << 90.0 << std::numbers::pi / 2 << 0.0 << false;
        QTest::newRow("45 north") << 45.0 << -122.0 << -122.0 * std::numbers::pi / 180
                                  << std::log(std::tan(std::numbers::pi / 4 + std::numbers::pi / 8)) << false;
        QTest::newRow("south pole fails") << -90.0 << 10.0 << 10.0 * std::numbers::pi / 180 << 0.0 << true;
    }
    void projection() {
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(bool, warns);
        velmor::testing::LogCapture log;
        const auto p = TrackMapModel::project(GeoPoint(lat, lon));
        QVERIFY(std::abs(p.x - x) < 1e-12);
        QVERIFY(std::abs(p.y - y) < 1e-12);
        QCOMPARE(log.matching("TrackMapView: Failed to project point").size(), warns ? 1 : 0);
    }

    // The distance from the last retained point is added up at each sample (not the steps): at
    // 0.9e-6 per sample, every second sample is kept.
    void thinning_keeps_the_sample_each_point_stands_for() {
        auto m = model_kit_square();
        m->add_path("lap", points_east(45.005, -121.998, 7, model_kit_deg(0.9e-6)), {1, 1, 1, 1});
        const auto path = m->get_path("lap");
        QVERIFY(path);
        QCOMPARE(path->sample_count, 7LL);
        QCOMPARE(path->sample_indexes, (std::vector<long long>{0, 2, 4, 6}));
        QCOMPARE(path->path.size(), size_t(4));
    }

    // A sample without a position (a null coordinate from a log) is passed over; the bounds
    // and the other samples stay as they were.
    void samples_without_a_position_are_passed_over() {
        auto m = model_kit_square();
        const auto extent = m->extent();
        auto lap = points_east(45.005, -121.998, 3, model_kit_deg(1e-5));
        lap.insert(lap.begin() + 1, GeoPoint(GeoPoint::NULL_COORDINATE, -121.997));
        m->add_path("lap", lap, {1, 1, 1, 1});
        QCOMPARE(m->get_path("lap")->sample_indexes, (std::vector<long long>{0, 2, 3}));
        QCOMPARE(m->extent()->x, extent->x);
        QCOMPARE(m->extent()->y, extent->y);
    }

    void live_window_bookkeeping() {
        auto m = model_kit_square();
        const double far = model_kit_deg(1e-5);
        m->add_path("live", points_east(45.005, -121.998, 3, far), {1, 0, 0, 1});
        // The first appended sample is retained even when close: nothing was appended before.
        auto change = m->append_path("live", points_east(45.005, -121.998 + 2 * far + model_kit_deg(1e-7), 1, far));
        QVERIFY(change.in_place);
        QCOMPARE(change.appended.size(), size_t(1));
        m->append_path("live", points_east(45.005, -121.998 + 4 * far, 2, far));
        QCOMPARE(m->get_path("live")->sample_indexes, (std::vector<long long>{0, 1, 2, 3, 4, 5}));
        QCOMPARE(m->get_path("live")->sample_count, 6LL);

        change = m->remove_points_from_path("live", 2);
        QCOMPARE(change.dropped, 2);
        QCOMPARE(m->get_path("live")->sample_indexes, (std::vector<long long>{0, 1, 2, 3}));
        QCOMPARE(m->get_path("live")->sample_count, 4LL);
        QCOMPARE(m->path_pixels("live")->size(), size_t(4));
        // Appends after a drop carry on from the samples left.
        m->append_path("live", points_east(45.005, -121.998 + 6 * far, 1, far));
        QCOMPARE(m->get_path("live")->sample_indexes.back(), 4LL);

        m->remove_points_from_path("live", 50);
        QCOMPARE(m->get_path("live")->sample_count, 0LL);
        QVERIFY(m->get_path("live")->sample_indexes.empty());
        QVERIFY(m->path_pixels("live")->empty());

        // Keys without a path and counts of 0 change nothing.
        QVERIFY(!m->append_path("none", points_east(45, -122, 2, far)).in_place);
        QVERIFY(!m->has_path("none"));
        QVERIFY(!m->remove_points_from_path("live", 0).needs_redraw);
    }

    void fit_data() {
        QTest::addColumn<bool>("outline");
        QTest::addColumn<bool>("flat");
        QTest::newRow("no outline") << false << false;
        QTest::newRow("one longitude") << true << true;
    }
    // Without an extent on an axis the scale is 0 and everything sits at the centre.
    void fit() {
        QFETCH(bool, outline);
        QFETCH(bool, flat);
        TrackMapModel m;
        m.set_size(200, 100);
        if (outline) m.setTrackPoints(flat ? std::vector<GeoPoint>{{45.0, -122.0}, {45.01, -122.0}}
                                          : std::vector<GeoPoint>{});
        else m.refit();
        m.add_marker("car", {1, 1, 1, 1});
        QCOMPARE(m.scale(), 0.0);
        const auto& marker = m.drawing().markers.at(0);
        QCOMPARE(marker.x, 100.0);
        QCOMPARE(marker.y, 50.0);
    }

    // One scale for both axes, at least a pixel free, centred on the other axis; pixels
    // truncated towards zero.
    void fit_keeps_the_aspect_ratio() {
        auto m = model_kit_square(200, 100);
        const auto ext = m->extent();
        QVERIFY(ext);
        QCOMPARE(m->scale(), std::min(198 / ext->x, 98 / ext->y));
        QCOMPARE(m->margin_y(), (100 - m->scale() * ext->y) / 2);
        const PixelPoint corner = m->geo_to_pixel({45.0, -122.0});
        QCOMPARE(corner.x, static_cast<int>(m->margin_x()));
        QCOMPARE(corner.y, 1);
        QCOMPARE(m->drawing().outline.points.size(), size_t(4));
        QVERIFY(m->drawing().outline.closed);
    }

    // Paths keep their place on the outline when a later outline moves the origin.
    void paths_stay_on_the_outline_when_the_origin_moves() {
        auto m = model_kit_square(300, 300);
        const GeoPoint inside(45.005, -121.995);
        m->add_path("lap", {inside, {45.006, -121.994}}, {1, 1, 1, 1});
        m->setTrackPoints({{44.99, -122.01}, {45.02, -121.98}});
        QCOMPARE(m->path_pixels("lap")->front(), m->geo_to_pixel(inside));
        QCOMPARE(m->get_path("lap")->path.front().x, TrackMapModel::project(inside).x - m->origin()->x);
    }

    // Three heat paths: the first 10 pixels wider than the base width, then 5, then none.
    void heat_paths_narrow_one_after_another() {
        auto m = model_kit_square(400, 200);
        const double far = model_kit_deg(1e-5);
        for (int i = 0; i < 3; ++i) {
            const QString key = QString("lap%1").arg(i);
            m->add_path(key, points_east(45.004 + i * 0.001, -121.998, 4, far), {1, 1, 1, 1});
            m->add_heat_values(key, model_kit_heat({0, 50, 100, 100}));
        }
        const double base = TrackMapModel::DEFAULT_HEAT_WIDTH_SCALE * 200;
        const auto& heat = m->drawing().heat;
        QCOMPARE(heat.size(), size_t(3));
        QCOMPARE(heat[0].width, base + 10);
        QCOMPARE(heat[1].width, base + 5);
        QCOMPARE(heat[2].width, base);
    }

    void heat_segments_data() {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<double>("heat_min");
        QTest::addColumn<double>("heat_max");
        QTest::addColumn<int>("segments");
        QTest::addColumn<QList<int>>("points");
        QTest::addColumn<bool>("narrows");
        // Runs of equal fraction; each new run starts on the point before it.
        QTest::newRow("runs") << QList<double>{10, 10, 10, 90, 90} << 0.0 << 100.0 << 2 << QList<int>{3, 3} << true;
        QTest::newRow("zero range is one colour") << QList<double>{10, 20, 30, 40, 50} << 5.0 << 5.0 << 1
                                                  << QList<int>{5} << true;
        // A sequence that ends early draws the runs completed before its end, and the next
        // heat path keeps the width.
        QTest::newRow("short sequence") << QList<double>{0, 0, 100} << 0.0 << 100.0 << 1 << QList<int>{2} << false;
        QTest::newRow("missing value is fraction 0")
            << QList<double>{0, qQNaN(), 0, 0, 0} << 0.0 << 100.0 << 1 << QList<int>{5} << true;
    }
    void heat_segments() {
        QFETCH(QList<double>, values);
        QFETCH(double, heat_min);
        QFETCH(double, heat_max);
        QFETCH(int, segments);
        QFETCH(QList<int>, points);
        QFETCH(bool, narrows);
        auto m = model_kit_square(400, 200);
        m->set_heat_range(heat_min, heat_max);
        m->add_path("lap", points_east(45.005, -121.998, 5, model_kit_deg(1e-5)), {1, 1, 1, 1});
        m->add_path("next", points_east(45.006, -121.998, 5, model_kit_deg(1e-5)), {1, 1, 1, 1});
        auto seq = std::make_shared<HeatValues>(values.begin(), values.end());
        m->add_heat_values("lap", seq);
        m->add_heat_values("next", model_kit_heat({1, 1, 1, 1, 1}));
        const auto& heat = m->drawing().heat;
        QCOMPARE(static_cast<int>(heat[0].segments.size()), segments);
        for (int i = 0; i < segments; ++i) {
            QCOMPARE(static_cast<int>(heat[0].segments[size_t(i)].points.size()), points[i]);
        }
        if (segments == 2) {
            // The second run starts on the last point of the first.
            QCOMPARE(heat[0].segments[1].points.front(), heat[0].segments[0].points.back());
            QVERIFY(heat[0].segments[0].color != heat[0].segments[1].color);
        }
        QCOMPARE(heat[1].width, heat[0].width - (narrows ? 5 : 0));
        // The view holds the caller's sequence: what the caller appends colours the next draw.
        if (!narrows) {
            seq->push_back(100);
            seq->push_back(100);
            m->redraw();
            QCOMPARE(m->drawing().heat[0].segments.size(), size_t(2));
        }
    }

    void icons_data() {
        QTest::addColumn<double>("start_lat");
        QTest::addColumn<int>("sectors");
        QTest::addColumn<int>("icons");
        QTest::newRow("start at latitude 0 is not drawn") << 0.0 << 0 << 0;
        QTest::newRow("start and ten sectors") << 45.001 << 10 << 11;
    }
    void icons() {
        QFETCH(double, start_lat);
        QFETCH(int, sectors);
        QFETCH(int, icons);
        auto m = model_kit_square(400, 200);
        m->start_point = GeoPoint(start_lat, -121.999);
        m->sector_points = points_east(45.002, -121.999, sectors, 0.0005);
        m->target_scale = 2;
        m->redraw();
        const auto& drawn = m->drawing().icons;
        QCOMPARE(static_cast<int>(drawn.size()), icons);
        if (sectors == 0) return;
        const double s = TrackMapModel::DEFAULT_TARGET_WIDTH_SCALE * 200 * 2;
        QCOMPARE(drawn[0].size, s);
        QCOMPARE(drawn[1].label, QString(" 1"));
        QCOMPARE(drawn[10].label, QString("10"));
        QCOMPARE(drawn[1].label_font_size, 0.8 * s);
        // The icon's corner is the point less half the label; the label moved right and down.
        const PixelPoint p = m->geo_to_pixel(m->sector_points[0]);
        QCOMPARE(drawn[1].x, p.x - drawn[1].label_width / 2);
        QCOMPARE(drawn[1].label_x, drawn[1].x + 0.1 * drawn[1].label_width);
        QCOMPARE(drawn[1].label_y, drawn[1].y - 0.05 * drawn[1].label_height);
        // The simplified view draws no icons.
        m->simplified_view = true;
        m->redraw();
        QVERIFY(m->drawing().icons.empty());
    }

    void markers() {
        auto m = model_kit_square(400, 200);
        QVERIFY(!m->update_marker("car", GeoPoint(45.005, -121.995)));
        m->add_marker("car", {1, 0, 0, 1});
        const auto moved = m->update_marker("car", GeoPoint(45.005, -121.995));
        QVERIFY(moved);
        const PixelPoint p = m->geo_to_pixel({45.005, -121.995});
        QCOMPARE(moved->x, double(p.x));
        QCOMPARE(moved->y, double(p.y));
        QCOMPARE(moved->radius, TrackMapModel::DEFAULT_MARKER_WIDTH_SCALE * 200);
        // A new scale resizes the drawn marker where it is.
        m->marker_scale = 0.5;
        const auto resized = m->update_marker("car", std::nullopt);
        QCOMPARE(resized->x, moved->x);
        QCOMPARE(resized->radius, moved->radius / 2);
        QCOMPARE(m->drawing().markers.at(0).radius, moved->radius / 2);
        m->remove_marker("car");
        QVERIFY(!m->get_marker("car"));
        QVERIFY(m->drawing().markers.empty());
    }

    // Clearing a path keeps its key and colour and leaves the caller's heat sequence alone.
    void clear_path_keeps_the_key_and_the_callers_values() {
        auto m = model_kit_square();
        m->add_path("live", points_east(45.005, -121.998, 4, model_kit_deg(1e-5)), {0, 0, 1, 1});
        auto seq = model_kit_heat({1, 2, 3, 4});
        m->add_heat_values("live", seq);
        m->clear_path("live");
        QVERIFY(m->has_path("live"));
        QCOMPARE(m->get_path("live")->sample_count, 0LL);
        QCOMPARE(m->get_path("live")->color, (velmor::Rgba{0, 0, 1, 1}));
        QCOMPARE(seq->size(), size_t(4));
        QVERIFY(m->has_heat_values("live"));
    }
};

VELMOR_TEST_GUILESS_MAIN(TestTrackMapModel)
#include "tst_track_map_model.moc"
