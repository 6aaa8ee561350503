// The track browser as a person sees it, over the tracks of the default archive, on a desktop
// window and on a phone: all regions, a search, a region, nearby tracks, a selection and the
// update's progress popup. Runs only when VELMOR_SHOTS_DIR names a folder for the PNGs, under a
// real OpenGL platform:
// xvfb-run -a env VELMOR_SHOTS_DIR=/tmp/velmor-shots QT_QPA_PLATFORM=xcb tests_uix tst_tracks_browser_screenshots
#include "uix/track/selectable_track_view_item.h"
#include "uix/track/tracks_browser.h"

#include "support/dialog_kit.h"
#include "support/animation_driver.h"
#include "support/fake_clock.h"
#include "support/look_window.h"
#include "support/shots.h"
#include "tracks_browser_kit.h"

#include "service/api/registration.h"
#include "uix/popup/responsive_dialog.h"

#include <QScopeGuard>
#include "support/qtest_lean.h"
#include "support/test_main.h"

#include "uix/uix_plugins.h"

using velmor::GeoPoint;
using velmor::testing::BrowserCatalogue;
using velmor::uix::SelectableTrackViewItem;
using velmor::uix::TracksBrowser;
using velmor::uix::TracksUpdateStatusView;

namespace {

// The import line handed to LookWindow::material binds the alias U, and the test looks the browser
// up by its objectName, so both must change together with the code in browser().
const char* kBrowserShotBody = R"QML(
    U.TracksBrowser { objectName: "browser"; anchors.fill: parent; anchors.margins: 8 }
)QML";

// Walks the item tree depth first and appends to rows without clearing it. Hidden rows and rows
// with a negative index are left out, though their children are still visited. The result comes in
// tree order, so the caller sorts by index.
void browser_shot_rows(QQuickItem* item, QList<SelectableTrackViewItem*>& rows) {
    if (auto* row = qobject_cast<SelectableTrackViewItem*>(item)) {
        if (row->isVisible() && row->index() >= 0) rows << row;
    }
    for (QQuickItem* child : item->childItems()) browser_shot_rows(child, rows);
}

}  // namespace

class TestTracksBrowserScreenshots : public QObject {
    Q_OBJECT

private slots:
    // A QSKIP here skips every test function of the class, so without the folder no window is
    // opened.
    void initTestCase() {
        if (velmor::testing::shots_dir().isEmpty()) QSKIP("VELMOR_SHOTS_DIR is not set");
        velmor::testing::use_material_style();
    }

    void browser_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("desktop") << QSize(1000, 700);
        QTest::newRow("phone") << QSize(400, 760);
    }
    // One browser goes through all the states in turn, and each shot builds on what the steps
    // before it left behind. The row's tag goes into the file name, as in
    // "tracks_browser_phone_search".
    void browser() {
        QFETCH(QSize, size);
        const QString dir = velmor::testing::shots_dir();
        const QString form = QTest::currentDataTag();
        velmor::testing::FakeClock clock;
        velmor::testing::ManualAnimationDriver driver;
        BrowserCatalogue cat;
        velmor::register_velmor_application("app-id", "app-secret", "http://127.0.0.1:9", velmor::BACKEND_REST);
        // Declared after the catalogue and before the window, so on any exit, a failed check
        // included, the window goes first, then the registration, then the catalogue whose tracks
        // the browser was given.
        const auto unregister = qScopeGuard([] { velmor::unregister_velmor_application(); });
        auto window = velmor::testing::LookWindow::material(size, kBrowserShotBody, "import Velmor.Uix as U\n");
        QVERIFY(window->get());
        auto* browser = qobject_cast<TracksBrowser*>(velmor::testing::find_named(window->content(), "browser"));
        QVERIFY(browser);
        browser->set_track_manager(cat.tracks.get());
        QVERIFY(window->exposed());
        // A QVERIFY that fails in here returns from the lambda only: the test is marked failed but
        // goes on to the next shot.
        auto shot = [&](const QString& name) {
            clock.advance(0.5);
            velmor::testing::settle(driver);
            velmor::testing::render_frame(window->get());
            velmor::testing::settle(driver);
            QVERIFY(velmor::testing::save_shot(window->get(), dir, "tracks_browser_" + form + "_" + name));
        };
        shot("all");

        browser->set_search_text("park");
        browser->refresh_track_list();
        shot("search");
        // Only the text is cleared here; the region change below refreshes the list. Were the text
        // left, the region shot would show just the matches for "park" within Europe.
        browser->set_search_text("");

        browser->set_region_text("Europe");
        shot("region");

        browser->set_current_location(cat.tracks->get_track_by_id(cat.id_named("Glen Ardoch"))->centerpoint());
        // Setting a position moves the browser to "Nearby" by itself; this makes sure of it before
        // the picture is taken.
        QCOMPARE(browser->region_text(), QString("Nearby"));
        shot("nearby");

        browser->set_region_text("All Regions");
        QList<SelectableTrackViewItem*> rows;
        // The condition is evaluated again on each try, so rows is cleared first; otherwise one
        // row found three times would pass as three. The outer parentheses keep the commas inside
        // a single macro argument.
        QTRY_VERIFY((rows.clear(), browser_shot_rows(browser, rows), rows.size() >= 3));
        // After sorting, rows[1] is the second row of the list.
        std::sort(rows.begin(), rows.end(), [](auto* a, auto* b) { return a->index() < b->index(); });
        QTest::mouseClick(window->get(), Qt::LeftButton, {}, velmor::testing::centre_of(rows[1]));
        shot("selection");

        cat.stub.close_gate();  // the catalogue's read waits: the popup stays open
        browser->on_update_check();
        QVERIFY(browser->update_popup());
        auto* view = browser->update_popup()->findChild<TracksUpdateStatusView*>();
        QVERIFY(view);
        // The catalogue's own first reports (one here, one from its worker) come in first.
        QTRY_COMPARE(view->message(), QString("Fetching list of Tracks..."));
        velmor::testing::settle(driver);
        view->on_progress(3, 8, "Fetched 3 of 8 tracks...");
        QTRY_COMPARE(view->message(), QString("Fetched 3 of 8 tracks..."));
        shot("update");
        // The failure is set while the read still waits at the gate, so that opening it ends the
        // check in the error state.
        cat.stub.fail(velmor::TrackManager::VXP_VENUE_URL() + "?start=0&per_page=100");
        cat.stub.open_gate();
        QTRY_VERIFY(browser->controls_enabled());
        shot("update_failed");
    }
};

VELMOR_TEST_MAIN(TestTracksBrowserScreenshots)
#include "tst_tracks_browser_screenshots.moc"
