// Screenshots of the home screen filled from the devservice, at a desktop and a phone size: the
// profile header over the feed, the user menu, the header collapsed while the feed is scrolled,
// and the four bottom entries. Run under a real OpenGL platform:
// xvfb-run -a env VELMOR_SHOTS_DIR=/tmp/shots QT_QPA_PLATFORM=xcb <this test>.
#include "screens/home/home_screen.h"
#include "screens/lists/device_list_views.h"
#include "screens/lists/event_list_view.h"
#include "screens/lists/tracks_list_view.h"
#include "screens/screen_services_kit.h"
#include "core/resources.h"
#include "service/api/registration.h"
#include "service/api/requests_members.h"
#include "support/animation_driver.h"
#include "support/look_window.h"
#include "support/service/service_shots.h"
#include "support/shots.h"
#include "support/testkit.h"

#include <QQuickStyle>
#include <QTest>
#include "support/test_main.h"

using namespace velmor;
using namespace velmor::screens;
using velmor::testing::ManualAnimationDriver;

// Drives one live home screen through a fixed chain of states for each window size and saves a
// picture of each. The data row gives the size and a file suffix, the screen is loaded and bound
// to the services, and every shot waits until the list it shows has rows. The states share one
// window, so each step undoes what would show in the next picture: the menu is dismissed and the
// feed scrolled back.
class TestHomeScreenshots : public QObject, public velmor::testing::ServiceShotsTest {
    Q_OBJECT

    void shot(QQuickWindow* w, ManualAnimationDriver& driver, const QString& name) {
        // A failed QVERIFY returns from this helper only, so the failure is recorded while home()
        // goes on to its later shots.
        QVERIFY(settle_and_save(w, driver, name));
    }
    // Keeps the event loop running while it polls, so service replies can arrive; the result goes
    // back to the caller, whose own QVERIFY then ends the test.
    static bool shots_wait(const std::function<bool()>& done) { return QTest::qWaitFor(done, velmor::testing::wait_ms(15000)); }

private slots:
    void initTestCase() {
        if (!begin_shots()) QSKIP("VELMOR_SHOTS_DIR is not set");
    }
    void cleanupTestCase() { end_shots(); }

    void home_data() {
        // Comes first because the columns must exist before a row is added; the row below fills
        // size, then suffix.
        add_shot_sizes();
        // The application's first window size.
        QTest::newRow("first window") << QSize(1200, 675) << "1200x675";
    }
    void home() {
        QFETCH(QSize, size);
        QFETCH(QString, suffix);
        prepare_rest_shots();
        velmor::testing::ScreenShots s(token_, size, "HomeScreen { objectName: 'home'; anchors.fill: parent }");
        QVERIFY(s.shown());
        auto* screen = s.find<HomeScreen>("home");
        QVERIFY(screen);
        screen->set_track_manager(&s.services.tracks);
        screen->set_velmor_connection(&s.services.connection);
        screen->set_user_uri(QString::fromStdString(url("/api/v1/users/me")));
        HomeFeedListView* feed = screen->feed()->list();
        QVERIFY(shots_wait([&] { return screen->username() == QLatin1String("Demo Driver"); }));
        // Waits for rows as well as for the two lists, as a feed without rows would give an empty
        // picture.
        QVERIFY(shots_wait([&] { return !feed->rows().isEmpty() && screen->tracks_list() && screen->events_list(); }));
        shot(s.w->get(), s.driver, "home_feed-" + suffix);

        screen->open_user_menu();
        shot(s.w->get(), s.driver, "home_user_menu-" + suffix);
        auto* menu = s.w->get()->findChild<QQuickItem*>("user_menu");
        QVERIFY(menu);
        QVERIFY(QMetaObject::invokeMethod(menu, "dismiss"));

        // The feed scrolled down: the header collapses.
        auto* rows = s.w->get()->findChild<QQuickItem*>("recycle_list");
        QVERIFY(rows);
        // The full content height lies beyond the last scroll position: with 2000 of content in a
        // 600 high view the end shows at 1400, yet 2000 is set. The collapse is checked without a
        // wait, so it has to follow at once.
        rows->setProperty("contentY", rows->property("contentHeight").toReal());
        QVERIFY(screen->header_collapsed());
        shot(s.w->get(), s.driver, "home_feed_scrolled-" + suffix);
        rows->setProperty("contentY", 0);

        // The name selects the entry on the screen and the file is its part of the picture's name,
        // as in "home_my_tracks-1200x675".
        struct Entry {
            QString name;
            QString file;
        };
        for (const Entry& entry : {Entry{HomeScreen::FOLLOWING, "following"}, Entry{HomeScreen::MY_EVENTS, "my_events"},
                                   Entry{HomeScreen::MY_TRACKS, "my_tracks"}, Entry{HomeScreen::MY_DEVICES, "my_devices"}}) {
            screen->enter_entry(entry.name);
            // Gives null both for missing content and for content of another type; the check below
            // stops before it is used.
            auto* list = qobject_cast<ListViewBase*>(screen->tab_content(entry.name));
            QVERIFY2(list, qPrintable(entry.name));
            QVERIFY(shots_wait([&] { return list->loading_finished() && !list->rows().isEmpty(); }));
            shot(s.w->get(), s.driver, "home_" + entry.file + "-" + suffix);
        }
    }
};

VELMOR_TEST_MAIN(TestHomeScreenshots)
#include "tst_home_screenshots.moc"
