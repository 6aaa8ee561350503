// The Events tab and the event screen inside the root frame, built by the application's screen
// factory: they take the frame's connection and catalogue through their start-up poll, the
// frame's choices reach them, and a competitor chosen on the event screen opens the dashboard
// of that event device.
#include "core/prefs.h"
#include "core/system_settings.h"
#include "screens/app_main_frame.h"
#include "screens/app_screen_factory.h"
#include "screens/events/event_screen.h"
#include "screens/events/events_screen.h"
#include "screens/seams/alert_rules.h"
#include "screens/login_flow.h"
#include "service/presets/preset_manager.h"
#include "service/tracks/track_manager.h"
#include "support/fake_clock.h"
#include "support/testkit.h"
#include "uix/tabs/fixed_md_tabs.h"

#include <QTest>
#include "support/test_main.h"

using namespace velmor;
using namespace velmor::screens;

namespace {

// Drives a root frame over a temporary directory, with a login flow that does nothing and a fake
// clock, so that the start-up poll moves on when a test advances the time. A test builds the
// fixture, makes the call that a choice in the interface leads to, then fetches the built screen
// by its key and compares what it holds with the frame. The managers and the tab panel must be in
// place before the frame is initialised.
class RoutingQuietLogin : public LoginFlow {
public:
    void check_login(AppMainFrame&) override {}
    void logout(AppMainFrame&) override {}
};

// The member order matters: members are destroyed in reverse, so the frame goes before the
// managers whose raw pointers it was given, and the clock goes last.
struct RoutingFrameFixture {
    RoutingFrameFixture() {
        // The preferences must be on disk before the settings are built over the same directory,
        // and wait_loaded() below holds the frame back until they are read.
        data.write("prefs.json", R"({"general_prefs": {"setup": {"setup_enabled": "False"}}})");
        settings = std::make_unique<SystemSettings>(data.path(), velmor::testing::build_base_dir(),
                                                    VelmorUserPrefs::factory(std::make_shared<RawAlertRuleCodec>()));
        settings->user_prefs()->wait_loaded();
        tracks = std::make_unique<TrackManager>(data.path(), velmor::testing::build_base_dir());
        presets = std::make_unique<PresetManager>(data.path(), velmor::testing::build_base_dir());
        frame.setSize({1200, 675});
        tabs = new uix::FixedMDTabs(&frame);
        tabs->setSize(frame.size());
        frame.set_tab_panel(tabs);
        FrameParams p;
        p.settings = settings.get();
        p.track_manager = tracks.get();
        p.preset_manager = presets.get();
        ShellServices s;
        s.screens = std::make_shared<AppScreenFactory>();
        s.login = std::make_shared<RoutingQuietLogin>();
        frame.init(p, s);
        // Two frames let work that init() left for the next frame run, and then work which that in
        // turn put off.
        clock.advance_frame();
        clock.advance_frame();
    }
    // Runs before the members are destroyed, so the tabs go while the frame that is their parent
    // is still whole.
    ~RoutingFrameFixture() { delete tabs; }

    velmor::testing::FakeClock clock;
    velmor::testing::TempDir data;
    std::unique_ptr<SystemSettings> settings;
    std::unique_ptr<TrackManager> tracks;
    std::unique_ptr<PresetManager> presets;
    AppMainFrame frame;
    uix::FixedMDTabs* tabs = nullptr;
};

}  // namespace

class TestEventScreensRouting : public QObject {
    Q_OBJECT

private slots:
    void events_tab_follows_the_frame() {
        RoutingFrameFixture f;
        f.frame._view_events("upcoming");
        auto* screen = qobject_cast<EventsScreen*>(f.frame.built_screen("EVENTS"));
        QVERIFY(screen);
        QCOMPARE(screen->services(), f.frame.screen_services());
        QCOMPARE(screen->current_screen(), QStringLiteral("upcoming"));
        f.frame._view_events("live");
        QCOMPARE(screen->current_screen(), QStringLiteral("live"));

        // The connection arrives after the screen was built: the next entry's poll copies it.
        VelmorConnection connection(nullptr, nullptr, VelmorAccount{}, nullptr);
        f.frame.set_velmor_connection(&connection);
        screen->enter();
        // Entering alone copies nothing: the connection stays null until the clock has moved on by
        // one poll interval.
        QVERIFY(!screen->velmor_connection());
        f.clock.advance(EventsScreen::STARTUP_POLL_INTERVAL);
        QCOMPARE(screen->velmor_connection(), &connection);
        QCOMPARE(screen->track_manager(), f.tracks.get());
        // With both the connection and the catalogue taken, the poll has nothing left to wait for.
        QVERIFY(!screen->startup_poll_active());
    }

    void a_competitor_opens_its_dashboard() {
        RoutingFrameFixture f;
        f.frame._event_selected("velmor://events/e1");
        auto* screen = qobject_cast<EventScreen*>(f.frame.built_screen("EVENT"));
        QVERIFY(screen);
        QCOMPARE(screen->event_uri(), QStringLiteral("velmor://events/e1"));
        QCOMPARE(screen->title(), QStringLiteral("Event"));
        QCOMPARE(screen->services(), f.frame.screen_services());
        f.frame._event_selected("velmor://events/e2");
        // The second event reuses the screen of the first: the pointer is the same and its address
        // changes.
        QCOMPARE(f.frame.built_screen("EVENT"), screen);
        QCOMPARE(screen->event_uri(), QStringLiteral("velmor://events/e2"));

        // What a competitor row dispatches on the screen.
        VelmorEventDevice car;
        car.uri = "velmor://eventdevices/d7";
        car.name = "Car 7";
        // The frame then has to remember the device's address, build the dashboard and make it the
        // current tab; the checks below take these in turn.
        screen->row_owner()->select_eventdevice(EventDeviceRow(car));
        QCOMPARE(f.frame.selected_eventdevice_uri(), QStringLiteral("velmor://eventdevices/d7"));
        QVERIFY(f.frame.built_screen("DASHBOARD"));
        QCOMPARE(f.tabs->current_tab(), f.frame.built_screen("DASHBOARD"));
    }
};

VELMOR_TEST_MAIN(TestEventScreensRouting)
#include "tst_event_screens_routing.moc"
