// The track views as a person sees them: the test circuit large with a driven lap, a
// heat-coloured lap, sectors, start/finish and a car marker; the test stage with its start and
// finish; the track rows in their states (selected, not selected, navigation only, neither) and
// the pulsing track button. Runs only when VELMOR_SHOTS_DIR names a folder for the PNGs, under
// a real OpenGL platform:
// xvfb-run -a env VELMOR_SHOTS_DIR=/tmp/velmor-shots QT_QPA_PLATFORM=xcb tests_uix tst_track_screenshots
#include "uix/track/race_track_view.h"
#include "uix/track/selectable_track_view_item.h"

#include "support/dialog_kit.h"
#include "support/fake_clock.h"
#include "support/shots.h"
#include "track_view_kit.h"

#include <QQuickItem>
#include "support/test_main.h"

#include <cmath>

#include "uix/uix_plugins.h"

using velmor::GeoPoint;
using velmor::uix::RaceTrackView;
using velmor::uix::TrackRecord;

namespace {

const char* kTrackSheet = R"QML(
    Row {
        x: 10; y: 10
        spacing: 12
        U.RaceTrackView { objectName: "circuit"; width: 460; height: 460 }
        Column {
            spacing: 12
            U.RaceTrackView { objectName: "stage"; width: 260; height: 200 }
            U.PulseButtonRaceTrackView { objectName: "pulse"; width: 80; height: 80 }
        }
        Column {
            spacing: 6
            U.SelectableTrackViewItem { objectName: "row0"; width: 420; selected: true }
            U.SelectableTrackViewItem { objectName: "row1"; width: 420 }
            U.SelectableTrackViewItem { objectName: "row2"; width: 420; selectable: false }
            U.SelectableTrackViewItem { objectName: "row3"; width: 420; selectable: false; interactive: false }
        }
    }
)QML";

// A driven lap: the outline with the car a few metres to either side of it.
std::vector<GeoPoint> shots_driven_lap(const velmor::TrackMap& t, double metres, double phase) {
    std::vector<GeoPoint> out;
    const auto& pts = t.map_points;
    for (size_t i = 0; i < pts.size(); ++i) {
        const GeoPoint& a = pts[i];
        const GeoPoint& b = pts[(i + 1) % pts.size()];
        const double dx = (b.longitude - a.longitude) * std::cos(a.latitude * M_PI / 180);
        const double dy = b.latitude - a.latitude;
        const double len = std::hypot(dx, dy);
        if (len == 0) continue;
        const double off = metres * std::sin(i / 25.0 + phase) / 111132.0;
        out.emplace_back(a.latitude + dx / len * off, a.longitude - dy / len * off / std::cos(a.latitude * M_PI / 180));
    }
    return out;
}

}  // namespace

class TestTrackScreenshots : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (velmor::testing::shots_dir().isEmpty()) QSKIP("VELMOR_SHOTS_DIR is not set");
        velmor::testing::use_material_style();
    }

    void tracks() {
        const QString dir = velmor::testing::shots_dir();
        velmor::testing::FakeClock clock;
        auto window = velmor::testing::LookWindow::material({1200, 500}, kTrackSheet,
                                                            "import Velmor.Uix as U\n");
        QQuickWindow* w = window->get();
        QVERIFY(w && window->exposed());
        const TrackRecord circuit = TrackRecord::of(velmor::testing::load_test_track("circuit.json"));
        const TrackRecord stage = TrackRecord::of(velmor::testing::load_test_track("stage.json"));
        auto* big = qobject_cast<RaceTrackView*>(velmor::testing::find_named(w->contentItem(), "circuit"));
        auto* small = qobject_cast<RaceTrackView*>(velmor::testing::find_named(w->contentItem(), "stage"));
        QVERIFY(big && small);
        clock.advance(0.3);  // the views have their size
        big->setProperty("track", QVariant::fromValue(circuit));
        small->setProperty("track", QVariant::fromValue(stage));
        big->add_map_path("lap", shots_driven_lap(*circuit.get(), 4, 0), {1, 1, 1, 1});
        const auto heat_lap = shots_driven_lap(*circuit.get(), 6, 2);
        big->add_map_path("heat", heat_lap, {1, 1, 1, 1});
        auto speed = std::make_shared<velmor::uix::HeatValues>();
        for (size_t i = 0; i < heat_lap.size(); ++i) speed->push_back(50 + 50 * std::sin(i / 40.0));
        big->add_heat_values("heat", speed);
        big->add_reference_mark("dot", {1, 1, 1, 1});
        big->update_reference_mark("dot", circuit.get()->map_points[200]);
        velmor::testing::find_named(w->contentItem(), "pulse")->setProperty("track", QVariant::fromValue(stage));
        for (int i = 0; i < 4; ++i) {
            QQuickItem* row = velmor::testing::find_named(w->contentItem(), QString("row%1").arg(i));
            row->setProperty("track", QVariant::fromValue(i % 2 ? stage : circuit));
        }
        clock.advance(0.3);
        QTRY_VERIFY(velmor::testing::find_named(w->contentItem(), "flag")->property("status").toInt() == 1);
        velmor::testing::render_frame(w);
        QVERIFY(velmor::testing::save_shot(w, dir, "tracks"));
    }

    // Two recorded laps and a live window drawn plainly with their cars, as the map gauge feeds
    // them; on the stage the recalculation's GPS trace with its white dot and the green and red
    // slider marks; the rows without a track draw nothing but their icon.
    void laps() {
        const QString dir = velmor::testing::shots_dir();
        velmor::testing::FakeClock clock;
        auto window = velmor::testing::LookWindow::material({1200, 500}, kTrackSheet, "import Velmor.Uix as U\n");
        QQuickWindow* w = window->get();
        QVERIFY(w && window->exposed());
        const TrackRecord circuit = TrackRecord::of(velmor::testing::load_test_track("circuit.json"));
        const TrackRecord stage = TrackRecord::of(velmor::testing::load_test_track("stage.json"));
        auto* big = qobject_cast<RaceTrackView*>(velmor::testing::find_named(w->contentItem(), "circuit"));
        auto* small = qobject_cast<RaceTrackView*>(velmor::testing::find_named(w->contentItem(), "stage"));
        QVERIFY(big && small);
        clock.advance(0.3);
        big->setProperty("track", QVariant::fromValue(circuit));
        small->setProperty("track", QVariant::fromValue(stage));
        big->map_view()->set_marker_scale(0.7);
        const velmor::Rgba blue{0x5a / 255.0, 0xb4 / 255.0, 0xf0 / 255.0, 1};
        const velmor::Rgba orange{1, 0x8a / 255.0, 0x4c / 255.0, 1};
        const velmor::Rgba live{0, 0xc0 / 255.0, 0, 1};
        const auto lap1 = shots_driven_lap(*circuit.get(), 5, 0);
        const auto lap2 = shots_driven_lap(*circuit.get(), 5, 3);
        big->add_map_path("lap 1", lap1, blue);
        big->add_map_path("lap 2", lap2, orange);
        big->add_reference_mark("lap 1", blue);
        big->update_reference_mark("lap 1", lap1[150]);
        big->add_reference_mark("lap 2", orange);
        big->update_reference_mark("lap 2", lap2[170]);
        // The live lap: a window of 200 samples that has run a third of a lap on.
        const auto drive = shots_driven_lap(*circuit.get(), 2, 1);
        big->add_map_path("live", {}, live);
        for (size_t i = 0; i < 400; ++i) {
            big->map_view()->append_path("live", {drive[i]});
            if (i >= 200) big->map_view()->remove_points_from_path("live", 1);
        }
        big->add_reference_mark("live", live);
        big->update_reference_mark("live", drive[399]);

        small->add_map_path("points", shots_driven_lap(*stage.get(), 3, 0), {1, 1, 1, 1});
        small->add_reference_mark("start", {0, 1, 0, 1});
        small->update_reference_mark("start", stage.get()->map_points[40]);
        small->add_reference_mark("finish", {1, 0, 0, 1});
        small->update_reference_mark("finish", stage.get()->map_points[400]);
        small->add_reference_mark("dot", {1, 1, 1, 1});
        small->update_reference_mark("dot", stage.get()->map_points[220]);
        clock.advance(0.3);
        velmor::testing::render_frame(w);
        QVERIFY(velmor::testing::save_shot(w, dir, "tracks-laps"));
    }
};

VELMOR_TEST_MAIN(TestTrackScreenshots)
#include "tst_track_screenshots.moc"
