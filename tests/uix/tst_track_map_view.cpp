// The track map item: open lap paths and a closed outline, live samples taken into the drawn
// line in place, the redraw trigger, markers in the parent's coordinates; and the line kit's
// vertex ring, whose frame copies only what changed.
#include "uix/kit/stroke_line.h"
#include "uix/track/track_map_view.h"

#include "support/dialog_kit.h"
#include "support/fake_clock.h"
#include "support/look_window.h"
#include "track_view_kit.h"

#include <QQuickItem>
#include <QRandomGenerator>
#include <QSGGeometry>
#include <QSGRendererInterface>
#include "support/qtest_lean.h"
#include "support/test_main.h"

#include "uix/uix_plugins.h"

#include <cstring>
#include <memory>
#include <numbers>

using velmor::GeoPoint;
using velmor::uix::StrokeLine;
using velmor::uix::TrackMapView;
using velmor::testing::points_east;

namespace {

double view_kit_deg(double radians) { return radians * 180.0 / std::numbers::pi; }

// A view of 400 x 200 with a square outline about 1 km across, its size taken (trigger fired).
struct ViewKit {
    velmor::testing::FakeClock clock;
    QQuickItem parent;
    TrackMapView* view = new TrackMapView(&parent);
    ViewKit() {
        view->setPosition({10, 20});
        view->setSize({400, 200});
        clock.advance(TrackMapView::REDRAW_TRIGGER);
        view->setTrackPoints({{45.0, -122.0}, {45.0, -121.99}, {45.01, -121.99}, {45.01, -122.0}});
        view->prepare_drawing();
    }
    // n samples 1e-5 projected units apart inside the outline, from sample `from` on.
    static std::vector<GeoPoint> lap(int from, int n) {
        return points_east(45.005, -121.998 + from * view_kit_deg(1e-5), n, view_kit_deg(1e-5));
    }
};

bool view_kit_same_vertices(const QSGGeometry& g, const StrokeLine& line) {
    return g.vertexCount() == static_cast<int>(line.vertices().size()) &&
           std::memcmp(g.vertexData(), line.vertices().data(), line.vertices().size() * sizeof(StrokeLine::Vertex)) == 0;
}

}  // namespace

class TestTrackMapView : public QObject {
    Q_OBJECT

private slots:
    // A lap is an open line: no segment from its last point back to the first. The outline of a
    // circuit is a loop.
    void lap_paths_are_open_and_the_outline_closed() {
        ViewKit k;
        k.view->add_path("lap", ViewKit::lap(0, 5), {1, 1, 1, 1});
        k.view->prepare_drawing();
        const StrokeLine* line = k.view->path_line("lap");
        QVERIFY(line);
        QCOMPARE(line->point_count(), 5);
        QVERIFY(line->point(4) != line->point(0));
        const StrokeLine& outline = k.view->outline_line();
        QCOMPARE(outline.point_count(), 5);
        QCOMPARE(outline.point(4), outline.point(0));
        k.view->set_closed_outline(false);
        k.view->prepare_drawing();
        QCOMPARE(k.view->outline_line().point_count(), 4);
    }

    // Samples go into the drawn line where it is, and the oldest are cut from its front, with
    // no redraw; a sample outside the bounds refits after the trigger.
    void live_samples_go_into_the_drawn_line() {
        ViewKit k;
        k.view->add_path("live", ViewKit::lap(0, 10), {1, 1, 1, 1});
        k.view->prepare_drawing();
        const StrokeLine* drawn = k.view->path_line("live");
        k.view->append_path("live", ViewKit::lap(10, 2));
        // The same line, not a new drawing, and no redraw waiting.
        QCOMPARE(k.view->path_line("live"), drawn);
        QVERIFY(!k.view->redraw_pending());
        QCOMPARE(k.view->path_line("live")->point_count(), 12);
        k.view->remove_points_from_path("live", 3);
        QCOMPARE(k.view->path_line("live")->point_count(), 9);
        QCOMPARE(k.view->live_points_written(), 3LL);
        // The line's points are the model's pixels.
        const auto* pixels = k.view->model().path_pixels("live");
        QCOMPARE(pixels->size(), size_t(9));
        QCOMPARE(k.view->path_line("live")->point(0), QPointF(pixels->front().x, pixels->front().y));

        // Far east of the outline: the bounds widen, so everything moves after the trigger.
        k.view->append_path("live", {GeoPoint(45.005, -121.9)});
        QVERIFY(k.view->redraw_pending());
        k.clock.advance(TrackMapView::REDRAW_TRIGGER);
        QVERIFY(!k.view->redraw_pending());
        k.view->prepare_drawing();
        QCOMPARE(k.view->path_line("live")->point_count(), 10);
        const auto far = k.view->model().geo_to_pixel({45.005, -121.9});
        QCOMPARE(k.view->path_line("live")->point(9), QPointF(far.x, far.y));
        QVERIFY(far.x >= 398);  // at the right edge of the refitted map
    }

    // A heat path cannot take samples in place: it is redrawn whole after the trigger.
    void heat_path_redraws_after_the_trigger() {
        ViewKit k;
        k.view->add_path("live", ViewKit::lap(0, 4), {1, 1, 1, 1});
        auto values = std::make_shared<velmor::uix::HeatValues>(std::initializer_list<double>{0, 0, 0, 0});
        k.view->add_heat_values("live", values);
        k.view->prepare_drawing();
        values->insert(values->end(), {100, 100});
        k.view->append_path("live", ViewKit::lap(4, 2));
        QVERIFY(k.view->redraw_pending());
        QCOMPARE(k.view->model().drawing().heat.at(0).segments.size(), size_t(1));
        k.clock.advance(TrackMapView::REDRAW_TRIGGER);
        QCOMPARE(k.view->model().drawing().heat.at(0).segments.size(), size_t(2));
        QVERIFY(!k.view->path_line("live"));
    }

    // Changes while the trigger waits do not restart it: it fires 0.2 s after the first, with
    // the size of the last.
    void trigger_is_not_restarted_while_pending() {
        ViewKit k;
        k.view->setSize({300, 150});
        k.clock.advance(0.15);
        k.view->setSize({200, 100});
        k.clock.advance(0.06);
        QVERIFY(!k.view->redraw_pending());
        QCOMPARE(k.view->model().width(), 200.0);
        QCOMPARE(k.view->model().drawing().outline.points.at(0).y, 1);
    }

    // update_marker answers in the parent's coordinates (Qt's, y down), right after add_marker.
    void marker_position_in_the_parent() {
        ViewKit k;
        QVERIFY(!k.view->update_marker("car", GeoPoint(45.0, -122.0)));
        k.view->add_marker("car", {1, 0, 0, 1});
        const auto at = k.view->update_marker("car", GeoPoint(45.0, -122.0));
        QVERIFY(at);
        const auto px = k.view->model().geo_to_pixel({45.0, -122.0});
        QCOMPARE(*at, QPointF(10 + px.x, 20 + 200 - px.y));
        QCOMPARE(px.y, 1);  // the lower edge of the outline, one pixel above the bottom
    }

    // Drawn in a window, north is up: a red marker on the outline's southern end shows in the
    // lower half, the green start icon on its northern end in the upper half. Needs a scene
    // graph that draws geometry (OpenGL): xvfb-run -a env QT_QPA_PLATFORM=xcb tests_uix
    // tst_track_map_view; the offscreen platform's software scene graph draws none.
    void drawing_is_upright() {
        velmor::testing::FakeClock clock;
        velmor::testing::LookWindow window({200, 200});
        if (window.get()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software)
            QSKIP("the software scene graph draws no geometry nodes");
        auto* view = new TrackMapView(window.content());
        view->setSize({200, 200});
        clock.advance(TrackMapView::REDRAW_TRIGGER);
        view->setTrackPoints({{45.0, -122.0}, {45.01, -122.0}, {45.01, -121.999}, {45.0, -121.999}});
        view->set_start_point(GeoPoint(45.0095, -121.9995));
        view->add_marker("car", {1, 0, 0, 1});
        view->update_marker("car", GeoPoint(45.0005, -121.9995));
        QVERIFY(window.exposed());
        const QImage image = window.get()->grabWindow();
        QVERIFY(!image.isNull());
        auto rows_with = [&](auto is_colour) {
            int top = 0, bottom = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (is_colour(image.pixelColor(x, y))) (y < image.height() / 2 ? top : bottom)++;
            return std::pair(top, bottom);
        };
        const auto red = rows_with([](const QColor& c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; });
        const auto green = rows_with([](const QColor& c) { return c.green() > 200 && c.red() < 60 && c.blue() < 60; });
        QVERIFY2(red.second > 0 && red.first == 0, qPrintable(QString("red %1 above, %2 below").arg(red.first).arg(red.second)));
        QVERIFY2(green.first > 0 && green.second == 0,
                 qPrintable(QString("green %1 above, %2 below").arg(green.first).arg(green.second)));
        delete view;
    }

    // Whatever the order of appends, drops and growth, the kept geometry matches the line after
    // each frame; dropped slots draw nothing and the new first point has no segment into it.
    void stroke_ring_frames_copy_what_changed() {
        StrokeLine line(6.0);
        std::unique_ptr<QSGGeometry> g(StrokeLine::make_geometry());
        QRandomGenerator rng(7);
        int appended = 0;
        for (int frame = 0; frame < 200; ++frame) {
            const int adds = rng.bounded(0, 5);
            for (int i = 0; i < adds; ++i) {
                line.append(QPointF(appended * 3.0, (appended % 7) * 2.0), {1, 0.5, 0, 1});
                ++appended;
            }
            if (rng.bounded(0, 3) == 0) line.drop_front(rng.bounded(0, 4));
            line.sync(g.get());
            QVERIFY2(view_kit_same_vertices(*g, line), qPrintable(QString("frame %1").arg(frame)));
        }
        QVERIFY(line.point_count() > 0);
        // The first slot's segment is collapsed onto its point.
        const int k = line.slot_vertices();
        const auto& v = line.vertices();
        int first_slot = -1;
        for (int s = 0; s < line.capacity(); ++s) {
            if (QPointF(v[size_t(s * k)].x, v[size_t(s * k)].y) == line.point(0) && v[size_t(s * k)].a != 0) first_slot = s;
        }
        QVERIFY(first_slot >= 0);
        for (int i = 0; i < 6; ++i) QCOMPARE(QPointF(v[size_t(first_slot * k + i)].x, v[size_t(first_slot * k + i)].y), line.point(0));
        // Nothing left to copy: the next frame writes nothing.
        QVERIFY(!line.sync(g.get()));
    }
};

VELMOR_TEST_MAIN(TestTrackMapView)
#include "tst_track_map_view.moc"
