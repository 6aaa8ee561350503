// The application's screen factory gives the root frame the real user and tracks screens: a
// venue chosen anywhere opens the tracks screen on it, a user the user screen, wired to the frame
// (its catalogue, the home screen's follow list, the services it polls). With VELMOR_SHOTS_DIR set
// the frame is also photographed on both tabs.
#include "core/channels.h"
#include "core/prefs.h"
#include "core/resources.h"
#include "core/system_settings.h"
#include "screens/app_main_frame.h"
#include "screens/app_screen_factory.h"
#include "screens/seams/alert_rules.h"
#include "screens/user/tracks_screen.h"
#include "screens/user/user_screen.h"
#include "service/presets/preset_manager.h"
#include "service/tracks/track_manager.h"
#include "support/animation_driver.h"
#include "support/look_window.h"
#include "support/shots.h"
#include "support/testkit.h"
#include "uix/tabs/fixed_md_tabs.h"

#include <QQuickStyle>
#include <QTest>
#include "support/test_main.h"

#include "screens/screens_plugins.h"

using namespace velmor;
using namespace velmor::screens;

class TestUserScreensInFrame : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QQuickStyle::setStyle("Material");
        set_base_dir(velmor::testing::build_base_dir());
    }

    void venues_and_users_open_the_real_screens() {
        SystemChannels::reset_instance();
        velmor::testing::ManualAnimationDriver driver;
        auto window = velmor::testing::LookWindow::material(
            {1280, 800}, "    AppMainFrame { objectName: 'main_frame'; anchors.fill: parent }", "import Velmor.Screens");
        QVERIFY(window->get());
        auto* frame = window->get()->findChild<AppMainFrame*>("main_frame");
        QVERIFY(frame);
        velmor::testing::TempDir data;
        data.write("prefs.json", R"({"general_prefs": {"setup": {"setup_enabled": "False"}}})");
        SystemSettings settings(data.path(), velmor::testing::build_base_dir(),
                                VelmorUserPrefs::factory(std::make_shared<RawAlertRuleCodec>()));
        settings.user_prefs()->wait_loaded();
        TrackManager tracks(data.path(), "");
        PresetManager presets(data.path(), "");
        FrameParams p;
        p.settings = &settings;
        p.track_manager = &tracks;
        p.preset_manager = &presets;
        ShellServices services;
        services.screens = std::make_shared<AppScreenFactory>();
        frame->init(p, services);
        QVERIFY(window->exposed());

        frame->_venue_selected("http://127.0.0.1:9/api/v1/venues/4");
        auto* tracks_screen = window->get()->findChild<TracksScreen*>();
        QVERIFY(tracks_screen);
        QCOMPARE(tracks_screen->venue_uri(), QStringLiteral("http://127.0.0.1:9/api/v1/venues/4"));
        QCOMPARE(tracks_screen->track_manager(), &tracks);
        QVERIFY(!tracks_screen->search_shown());
        // The look handed over its parts.
        QVERIFY(tracks_screen->browser());
        QVERIFY(tracks_screen->event_list());

        frame->_user_selected("http://127.0.0.1:9/api/v1/users/3");
        auto* user_screen = window->get()->findChild<UserScreen*>();
        QVERIFY(user_screen);
        QCOMPARE(user_screen->user_uri(), QStringLiteral("http://127.0.0.1:9/api/v1/users/3"));
        QCOMPARE(user_screen->services(), frame->screen_services());
        QVERIFY(user_screen->user_home_screen());
        QCOMPARE(static_cast<ScreenBehavior*>(user_screen->user_home_screen()), frame->home_screen());
        QVERIFY(user_screen->events_list() && user_screen->tracks_list() && user_screen->following_list());
        // A second user goes to the same screen.
        frame->_user_selected("http://127.0.0.1:9/api/v1/users/4");
        QCOMPARE(window->get()->findChildren<UserScreen*>().size(), qsizetype(1));
        QCOMPARE(user_screen->user_uri(), QStringLiteral("http://127.0.0.1:9/api/v1/users/4"));

        // The login reaches the screens through the frame's one services object: the tracks
        // screen follows it, the user screen's start-up poll reads it; a logout empties it.
        QCOMPARE(tracks_screen->services(), frame->screen_services());
        VelmorConnection connection(nullptr, nullptr, {}, nullptr);
        frame->set_velmor_connection(&connection);
        QCOMPARE(frame->screen_services()->connection(), &connection);
        QCOMPARE(tracks_screen->velmor_connection(), &connection);
        user_screen->enter();
        QTRY_COMPARE(user_screen->velmor_connection(), &connection);
        frame->set_velmor_connection(nullptr);
        QCOMPARE(tracks_screen->velmor_connection(), nullptr);

        const QString dir = velmor::testing::shots_dir();
        if (dir.isEmpty()) return;
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::processEvents();
            driver.step(200);
            (void)window->get()->grabWindow();
        }
        QVERIFY(velmor::testing::save_shot(window->get(), dir, "frame_user_tab-desktop"));
    }
};

VELMOR_TEST_MAIN(TestUserScreensInFrame)
#include "tst_user_screens_in_frame.moc"
