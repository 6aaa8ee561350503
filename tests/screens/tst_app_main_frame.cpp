// The root frame's routing with stub screens: tab order whatever the opening order, own-account
// addresses, equal selections, on_enter / on_exit rules, the dashboard's two-step build, the
// home-profile refresh, and the setup decision that waits for the preference file.
#include "screens/app_main_frame.h"
#include "screens/dashboard_screen_container.h"
#include "screens/lists/record_rows.h"
#include "screens/seams/alert_rules.h"
#include "service/presets/preset_manager.h"
#include "service/tracks/track_manager.h"
#include "screens/login_flow.h"
#include "screens/app_screen_factory.h"
#include "screens/seams/setup_view_base.h"
#include "core/prefs.h"
#include "core/system_settings.h"
#include "uix/help/help_info.h"
#include "uix/tabs/fixed_md_tabs.h"
#include "support/fake_clock.h"
#include "support/testkit.h"

#include <QSignalSpy>
#include "support/test_main.h"
#include <memory>

using namespace velmor;
using namespace velmor::screens;
using velmor::testing::FakeClock;
using velmor::testing::TempDir;

namespace {

// Shared record of what the stubs were told, in order.
QStringList* g_log = nullptr;
void note(const QString& line) {
    if (g_log) *g_log << line;
}

class StubScreen : public ScreenBehavior {
    Q_OBJECT

public:
    StubScreen(QString key, QQuickItem* parent) : ScreenBehavior(parent), key(std::move(key)) {
        setObjectName(this->key);
    }
    QString event_uri() const { return event_uri_; }
    void set_event_uri(const QString& v) {
        if (v == event_uri_) return;  // an equal value does not reload
        event_uri_ = v;
        note(key + " loads " + v);
    }
    QString user_uri() const { return user_uri_; }
    void set_user_uri(const QString& v) {
        if (v == user_uri_) return;
        user_uri_ = v;
        note(key + " loads " + v);
    }
    QString venue_uri() const { return venue_uri_; }
    void set_venue_uri(const QString& v) {
        venue_uri_ = v;
        note(key + " venue " + v);
    }
    void switch_to(const QString& type) { note(key + " switch_to " + type); }
    void show_search() { note(key + " show_search"); }
    void read_user_profile() { ++profile_reads; }
    void add_eventdevice(const QString& uri) { note(key + " add_eventdevice " + uri); }

    QString key;
    int profile_reads = 0;

protected:
    void handle_enter() override { note(key + " enter"); }
    void handle_exit() override { note(key + " exit"); }

private:
    QString event_uri_, user_uri_, venue_uri_;
};

// The application's rows (place, request, events) with stub screens: the frame's routing is
// what the rows say, the stubs record what reaches them.
std::vector<ScreenRow> stub_rows() {
    std::vector<ScreenRow> rows = app_screen_rows();
    for (ScreenRow& row : rows) {
        row.make = [key = row.key, request = row.request](const ScreenMaking& making) {
            note("build " + key);
            auto* screen = new StubScreen(key, making.parent);
            screen->set_services(making.services);
            MadeScreen made{.screen = screen};
            made.show = [screen, request](const QString& value) {
                switch (request) {
                case ScreenRequest::SelectedVenue: screen->set_venue_uri(value); break;
                case ScreenRequest::EventsType: screen->switch_to(value); break;
                case ScreenRequest::SelectedEventdevice: screen->add_eventdevice(value); break;
                case ScreenRequest::SelectedEvent: screen->set_event_uri(value); break;
                default: screen->set_user_uri(value); break;
                }
            };
            made.show_default = [screen] { screen->show_search(); };
            made.refresh = [screen] { screen->read_user_profile(); };
            return made;
        };
    }
    return rows;
}

class StubLogin : public LoginFlow {
public:
    void init_data(AppMainFrame& frame) override {
        note("init_data");
        LoginFlow::init_data(frame);
    }
    void check_login(AppMainFrame&) override { note("check_login"); }
    void logout(AppMainFrame&) override { note("logout"); }
};

struct MainFrameFixture {
    explicit MainFrameFixture(const QByteArray& prefs_file = {}, bool wait_for_prefs = true) {
        g_log = &log;
        if (!prefs_file.isEmpty()) data.write("prefs.json", prefs_file);
        settings = std::make_unique<SystemSettings>(
            data.path(), velmor::testing::build_base_dir(),
            VelmorUserPrefs::factory(std::make_shared<RawAlertRuleCodec>()));
        if (wait_for_prefs) settings->user_prefs()->wait_loaded();
        tracks = std::make_unique<TrackManager>(data.path(), velmor::testing::build_base_dir());
        presets = std::make_unique<PresetManager>(data.path(), velmor::testing::build_base_dir());
        frame.setSize({1200, 675});
        tabs = new uix::FixedMDTabs(&frame);
        tabs->setSize(frame.size());
        frame.set_tab_panel(tabs);
    }
    ~MainFrameFixture() {
        delete tabs;
        g_log = nullptr;
    }
    void init(std::vector<ScreenRow> rows = stub_rows()) {
        FrameParams p;
        p.settings = settings.get();
        p.track_manager = tracks.get();
        p.preset_manager = presets.get();
        ShellServices s;
        s.screens = std::make_shared<TableScreenFactory>(std::move(rows));
        s.login = std::make_shared<StubLogin>();
        frame.init(p, s);
    }
    // The stub built for key.
    StubScreen* screen(const QString& key) const { return static_cast<StubScreen*>(frame.built_screen(key)); }
    // Runs the frame's next-frame work and clears the record.
    void settle() {
        clock.advance_frame();
        clock.advance_frame();
        log.clear();
    }
    // The log lines that match prefix.
    QStringList lines(const QString& part) const { return log.filter(part); }

    FakeClock clock;
    TempDir data;
    QStringList log;
    std::unique_ptr<SystemSettings> settings;
    std::unique_ptr<TrackManager> tracks;
    std::unique_ptr<PresetManager> presets;
    AppMainFrame frame;
    uix::FixedMDTabs* tabs = nullptr;
};

// A competitor row's value, as a row hands it on.
QVariant eventdevice(const QString& uri) {
    VelmorEventDevice record;
    record.uri = uri.toStdString();
    record.name = "Car 7";
    return QVariant::fromValue(EventDeviceRow(std::move(record)));
}

const QByteArray kSetupDone = R"({"general_prefs": {"setup": {"setup_enabled": "False"}}})";

}  // namespace

class TestAppMainFrame : public QObject {
    Q_OBJECT

private slots:
    void init() { SystemChannels::reset_instance(); }

    void fixed_tabs_at_start() {
        MainFrameFixture f(kSetupDone);
        f.init();
        QCOMPARE(f.tabs->label_texts(), QStringList({"", "Events", "Tracks"}));  // home shows its icon
        QCOMPARE(f.frame.home_screen()->icon(), QString("account"));
        QCOMPARE(f.frame.screens_count(), 3);
        QCOMPARE(f.tabs->current_tab(), f.frame.home_screen());
    }

    void help_bubbles_read_the_frames_preferences() {
        {
            MainFrameFixture f(kSetupDone);
            f.init();
            QCOMPARE(uix::HelpInfo::prefs(), f.settings->user_prefs());
        }
        // The store went with its settings: the bubbles hold no dangling pointer.
        QCOMPARE(uix::HelpInfo::prefs(), nullptr);
    }

    // The added tabs read in the order of their rows, whatever order they were opened in; a new
    // added row ("ABOUT", put in the table at about_row, -1: none) takes its place among them.
    void added_tabs_keep_their_order_data() {
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<int>("about_row");
        QTest::addColumn<QStringList>("added");
        const QStringList three{"Event", "Profile", "Dashboard"};
        QTest::newRow("dashboard, user, event") << QStringList{"DASHBOARD", "USER", "EVENT"} << -1 << three;
        QTest::newRow("event, user, dashboard") << QStringList{"EVENT", "USER", "DASHBOARD"} << -1 << three;
        QTest::newRow("user, dashboard, event") << QStringList{"USER", "DASHBOARD", "EVENT"} << -1 << three;
        QTest::newRow("event, dashboard, user") << QStringList{"EVENT", "DASHBOARD", "USER"} << -1 << three;
        const QStringList last{"Event", "Profile", "Dashboard", "About"};
        QTest::newRow("about last: about first") << QStringList{"ABOUT", "EVENT", "USER", "DASHBOARD"} << 6 << last;
        QTest::newRow("about last: about between") << QStringList{"USER", "ABOUT", "DASHBOARD", "EVENT"} << 6 << last;
        QTest::newRow("about last: about last") << QStringList{"DASHBOARD", "EVENT", "USER", "ABOUT"} << 6 << last;
        const QStringList middle{"Event", "About", "Profile", "Dashboard"};
        QTest::newRow("about before user: about first") << QStringList{"ABOUT", "DASHBOARD", "USER", "EVENT"} << 4
                                                        << middle;
        QTest::newRow("about before user: about last") << QStringList{"USER", "EVENT", "DASHBOARD", "ABOUT"} << 4
                                                       << middle;
    }
    void added_tabs_keep_their_order() {
        QFETCH(QStringList, order);
        QFETCH(int, about_row);
        QFETCH(QStringList, added);
        MainFrameFixture f(kSetupDone);
        std::vector<ScreenRow> rows = stub_rows();
        if (about_row >= 0) {
            rows.insert(rows.begin() + about_row,
                        {.key = "ABOUT", .place = ScreenPlace::AddedTab, .title = "About", .make = [](const ScreenMaking& making) {
                             return MadeScreen{.screen = new StubScreen("ABOUT", making.parent)};
                         }});
        }
        f.init(std::move(rows));
        f.settle();
        for (const QString& key : order) {
            if (key == "EVENT") f.frame._event_selected("/api/v1/events/1");
            if (key == "USER") f.frame._user_selected("/api/v1/users/2");
            if (key == "DASHBOARD") f.frame._eventdevice_selected(eventdevice("/api/v1/eventdevices/3"));
            // A new key's way in asks the frame for its place.
            if (key == "ABOUT") f.frame._load_screen("ABOUT", f.frame.added_tab_index("ABOUT"));
        }
        QCOMPARE(f.tabs->label_texts(), QStringList({"", "Events", "Tracks"}) + added);
        QCOMPARE(f.frame.screens_count(), 3 + added.size());
        f.tabs->set_allow_stretch(false);
        f.tabs->set_fixed_tab_label_width(f.frame.width() / f.frame.screens_count());
        QCOMPARE(f.tabs->labels().front()->label_width(), 1200.0 / f.frame.screens_count());
        // The last one opened is shown.
        const QString last = order.last();
        QCOMPARE(f.tabs->current_tab(), f.frame.built_screen(last));
        // Choosing another event reuses the event tab.
        f.frame._event_selected("/api/v1/events/9");
        QCOMPARE(f.frame.screens_count(), 3 + added.size());
        QCOMPARE(f.screen("EVENT")->event_uri(), QString("/api/v1/events/9"));
    }

    // A new key is its row and nothing else: the frame builds it with the services, gives it the
    // row's title, shows it as a tab and listens to the events the row names only.
    void a_new_key_is_one_row() {
        MainFrameFixture f(kSetupDone);
        std::vector<ScreenRow> rows = stub_rows();
        rows.push_back({.key = "ABOUT",
                        .place = ScreenPlace::AddedTab,
                        .request = ScreenRequest::None,
                        .events = EventSelected,
                        .title = "About",
                        .make = [](const ScreenMaking& making) {
                            auto* screen = new StubScreen("ABOUT", making.parent);
                            screen->set_services(making.services);
                            return MadeScreen{.screen = screen};
                        }});
        f.init(std::move(rows));
        f.settle();
        f.frame._load_screen("ABOUT");
        auto* about = f.screen("ABOUT");
        QVERIFY(about);
        QCOMPARE(about->services(), f.frame.screen_services());
        QCOMPARE(about->settings(), f.settings.get());
        QCOMPARE(f.tabs->current_tab(), about);
        QCOMPARE(f.tabs->label_texts(), QStringList({"", "Events", "Tracks", "About"}));
        emit about->on_event_selected("/api/v1/events/4");
        QCOMPARE(f.screen("EVENT")->event_uri(), QString("/api/v1/events/4"));
        emit about->on_user_selected("/api/v1/users/4");  // not in the row: not heard
        QVERIFY(!f.frame.built_screen("USER"));
        // A key without a row is not shown.
        f.frame._load_screen("NOWHERE");
        QVERIFY(!f.frame.built_screen("NOWHERE"));
    }

    void own_account_goes_home() {
        MainFrameFixture f(kSetupDone);
        f.init();
        f.settle();
        VelmorConnection connection(nullptr, nullptr, {}, nullptr);
        f.frame.set_velmor_connection(&connection);
        f.frame.set_user_uri("/api/v1/users/5");
        f.frame._event_selected("/api/v1/events/1");
        QSignalSpy selected(&f.frame, &AppMainFrame::_selected_user_uriChanged);
        f.frame._user_selected("/api/v1/users/5");
        QCOMPARE(f.tabs->current_tab(), f.frame.home_screen());
        QVERIFY(!f.frame.built_screen("USER"));
        QCOMPARE(selected.count(), 0);
        QCOMPARE(f.frame.screens_count(), 4);
        // Somebody else's address builds the user tab; without a login nobody is "own".
        f.frame._user_selected("/api/v1/users/6");
        QVERIFY(f.frame.built_screen("USER"));
        f.frame.set_velmor_connection(nullptr);
        QVERIFY(!f.frame.is_own_account("/api/v1/users/5"));
    }

    void equal_selections_fire_again_but_do_not_reload() {
        MainFrameFixture f(kSetupDone);
        f.init();
        f.settle();
        QSignalSpy event(&f.frame, &AppMainFrame::_selected_event_uriChanged);
        QSignalSpy types(&f.frame, &AppMainFrame::_view_events_typeChanged);
        f.frame._event_selected("/api/v1/events/1");
        f.frame._event_selected("/api/v1/events/1");
        QCOMPARE(event.count(), 2);  // fires on every assignment
        QCOMPARE(f.lines("EVENT loads"), QStringList{"EVENT loads /api/v1/events/1"});  // one load

        f.frame._view_events("live");
        f.frame._view_events("live");
        f.frame._view_events("recent");
        QCOMPARE(types.count(), 2);  // only on change
        QCOMPARE(f.lines("switch_to"), QStringList({"EVENTS switch_to live", "EVENTS switch_to recent"}));

        // The dashboard takes every device choice, also a repeated one.
        f.frame._eventdevice_selected(eventdevice("/api/v1/eventdevices/3"));
        f.clock.advance_frame();  // built on its first entry
        f.frame._eventdevice_selected(eventdevice("/api/v1/eventdevices/3"));
        QCOMPARE(f.lines("add_eventdevice").size(), 2);
    }

    void venue_and_tracks() {
        MainFrameFixture f(kSetupDone);
        f.init();
        f.settle();
        // The first switch to the Tracks tab builds the screen with its search, and enters it:
        // the page was shown before the screen was there to hear of it.
        f.tabs->label_tapped(f.frame.tracks_page()->tab_label());
        QCOMPARE(f.lines("TRACKS"), QStringList({"build TRACKS", "TRACKS show_search", "TRACKS enter"}));
        QCOMPARE(f.frame.screens_count(), 3);  // inside its page, no new tab
        f.log.clear();
        f.frame._event_selected("/api/v1/events/1");
        f.frame._venue_selected("/api/v1/venues/4");
        QCOMPARE(f.tabs->current_tab(), f.frame.tracks_page());
        QCOMPARE(f.lines("TRACKS venue"), QStringList{"TRACKS venue /api/v1/venues/4"});
        QCOMPARE(f.screen("TRACKS")->parentItem(), f.frame.tracks_page());
    }

    void enter_and_exit_rules() {
        MainFrameFixture f(kSetupDone);
        f.init();
        f.settle();
        f.frame._event_selected("/api/v1/events/1");
        QCOMPARE(f.log, QStringList({"build EVENT", "EVENT loads /api/v1/events/1", "EVENT enter"}));
        f.log.clear();
        f.frame._user_selected("/api/v1/users/2");
        // Every built screen hears of the page change; the event screen is left.
        QCOMPARE(f.log, QStringList({"build USER", "USER loads /api/v1/users/2", "EVENT enter", "USER enter", "EVENT exit"}));
        QCOMPARE(f.frame.last_screen(), f.frame.built_screen("USER"));

        // Tapping labels: on_enter for the built screens, never on_exit, and the screen shown
        // last through the routing stays the same.
        f.log.clear();
        f.tabs->label_tapped(f.frame.events_page()->tab_label());  // builds the Events screen
        QCOMPARE(f.lines("EVENTS"), QStringList({"build EVENTS", "EVENTS enter"}));
        f.tabs->label_tapped(f.frame.built_screen("EVENT")->tab_label());
        QVERIFY(f.lines("exit").isEmpty());
        QVERIFY(f.lines("EVENT enter").size() >= 2);
        QCOMPARE(f.frame.last_screen(), f.frame.built_screen("USER"));

        // Routing back to the user screen while the event tab is shown: the user screen was the
        // last one routed to and is shown again, so it is not told it was left.
        f.log.clear();
        f.frame._user_selected("/api/v1/users/3");
        QVERIFY(f.lines("exit").isEmpty());
        QCOMPARE(f.tabs->current_tab(), f.frame.built_screen("USER"));
        // Another screen routed to: the user screen is left.
        f.frame._event_selected("/api/v1/events/2");
        QCOMPARE(f.lines("exit"), QStringList{"USER exit"});
        // The home screen is not built on demand and hears nothing.
        QVERIFY(f.lines("HOME").isEmpty());
    }

    void dashboard_builds_on_first_entry() {
        MainFrameFixture f(kSetupDone);
        f.init();
        f.settle();
        f.frame._eventdevice_selected(eventdevice("/api/v1/eventdevices/3"));
        auto* container = qobject_cast<DashboardScreenContainer*>(f.frame.built_screen("DASHBOARD"));
        QVERIFY(container);
        QCOMPARE(container->icon(), QString("play-box"));
        QVERIFY(container->loading_label_visible());
        QVERIFY(!container->dashboard_screen());
        QVERIFY(f.lines("build DASHBOARD").isEmpty());

        f.clock.advance_frame();
        QVERIFY(!container->loading_label_visible());
        auto* dashboard = static_cast<StubScreen*>(container->dashboard_screen());
        QVERIFY(dashboard);
        QCOMPARE(f.log.mid(f.log.indexOf("build DASHBOARD")),
                 QStringList({"build DASHBOARD", "DASHBOARD add_eventdevice /api/v1/eventdevices/3", "DASHBOARD enter"}));
        QCOMPARE(dashboard->services(), f.frame.screen_services());
        QCOMPARE(dashboard->services()->track_manager(), f.tracks.get());

        // Later notices pass through; the dashboard's device choice opens that user.
        f.log.clear();
        f.frame._event_selected("/api/v1/events/1");
        QVERIFY(f.log.contains("DASHBOARD exit"));
        QVERIFY(f.log.contains("DASHBOARD enter"));
        emit dashboard->on_eventdevice_selected(QString("/api/v1/users/8"));
        QCOMPARE(f.screen("USER")->user_uri(), QString("/api/v1/users/8"));
        emit dashboard->on_event_selected("/api/v1/events/5");
        QCOMPARE(f.screen("EVENT")->event_uri(), QString("/api/v1/events/5"));
    }

    void home_screen_events_reach_the_frame() {
        MainFrameFixture f(kSetupDone);
        f.init();
        f.settle();
        auto* home = static_cast<StubScreen*>(f.frame.home_screen());
        emit home->on_view_events("upcoming");
        QCOMPARE(f.lines("switch_to"), QStringList{"EVENTS switch_to upcoming"});
        emit home->on_eventdevice_selected(eventdevice("/api/v1/eventdevices/1"));
        QCOMPARE(f.frame.selected_eventdevice_uri(), QString("/api/v1/eventdevices/1"));
        emit home->on_logout();
        QVERIFY(f.log.contains("logout"));
        QVERIFY(!f.frame.home_refresh_active());
    }

    void home_profile_refresh_runs_while_home_is_shown() {
        MainFrameFixture f(kSetupDone);
        f.init();
        f.settle();
        auto* home = static_cast<StubScreen*>(f.frame.home_screen());
        f.clock.advance(10.0);
        QCOMPARE(home->profile_reads, 2);
        f.tabs->label_tapped(f.frame.events_page()->tab_label());
        f.clock.advance(10.0);
        QCOMPARE(home->profile_reads, 2);
        f.tabs->label_tapped(home->tab_label());
        f.tabs->label_tapped(home->tab_label());  // already running: not started twice
        f.clock.advance(5.0);
        QCOMPARE(home->profile_reads, 3);
    }

    void setup_or_login_after_the_preferences_load_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no file: setup") << QByteArray() << "setup";
        QTest::newRow("setup done: login") << kSetupDone << "check_login";
        QTest::newRow("setup asked for") << QByteArray(R"({"general_prefs": {"setup": {"setup_enabled": "True"}}})") << "setup";
    }
    void setup_or_login_after_the_preferences_load() {
        QFETCH(QByteArray, file);
        QFETCH(QString, expected);
        MainFrameFixture f(file, /*wait_for_prefs=*/false);
        f.init();
        // Nothing is decided before the file is merged, however many frames pass.
        if (!f.settings->user_prefs()->is_loaded()) {
            f.clock.advance_frame();
            QVERIFY(!f.log.contains("check_login"));
            QVERIFY(!f.frame.setup_view());
        }
        QVERIFY(f.log.contains("init_data"));
        QSignalSpy loaded(f.settings->user_prefs(), &UserPrefs::loaded);
        if (!f.settings->user_prefs()->is_loaded()) QVERIFY(loaded.wait(velmor::testing::wait_ms(5000)));
        f.clock.advance_frame();
        if (expected == "setup") {
            QVERIFY(f.frame.setup_view());
            QCOMPARE(f.frame.setup_view()->objectName(), QString("setup"));
            QVERIFY(!f.log.contains("check_login"));
            emit f.frame.setup_view()->on_setup_complete();
            QVERIFY(!f.frame.setup_view());
            f.clock.advance_frame();
        }
        QCOMPARE(f.lines("check_login").size(), 1);
    }
};

VELMOR_TEST_MAIN(TestAppMainFrame)
#include "tst_app_main_frame.moc"
