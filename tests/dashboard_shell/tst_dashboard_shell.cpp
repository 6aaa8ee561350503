// The dashboard shell in its look: page navigation with the arrows and keys (wrapping, ignored
// while the laps panel is open, the page name as a toast), and against the devservice: event
// devices added through the debounce (a repeat dropped, another choice fetched after it, the
// loading state always ended, the failure toasts), the tab's live indicator and the laps
// panel's auto-hide once a lap is ticked.
#include "screens/dashboard/dashboard_shell.h"

#include "dashboard/layouts/analysis_carousel.h"
#include "screens/dashboard/data_playback_control.h"
#include "screens/dashboard_screen_container.h"
#include "screens/base/velmor_connection.h"
#include "screens/screens_plugins.h"
#include "service/api/registration.h"
#include "service/tracks/track_manager.h"
#include "uix/panel/flyin_panel.h"
#include "uix/tabs/fixed_md_tabs.h"

#include "dashboard/dashdata_kit.h"
#include "dashboard_shell/shell_pages_kit.h"
#include "support/fake_clock.h"
#include "support/look_window.h"
#include "support/service/service_test.h"
#include "support/test_main.h"
#include "support/testkit.h"
#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace velmor;
using namespace velmor::screens;
using velmor::testing::FakeClock;
using velmor::testing::LookWindow;

namespace {

constexpr int kShellWaitMs = 15000;

// The shell in its look, with a track catalogue and a login, its toasts recorded.
struct ShellLookRig {
    FakeClock clock;
    velmor::testing::TempDir dir;
    std::unique_ptr<TrackManager> tracks;
    std::unique_ptr<VelmorConnection> connection;
    LookWindow window{QSize(1280, 800)};
    DashboardScreenContainer* container = nullptr;
    DashboardShell* shell = nullptr;
    QStringList toasts;
    // A tab panel the container was put in: it goes first.
    uix::FixedMDTabs* window_owns_tabs = nullptr;

    explicit ShellLookRig(const TokenHolderPtr& token) {
        tracks = std::make_unique<TrackManager>(dir.path(), QString(), token);
        connection = std::make_unique<VelmorConnection>(token, nullptr, VelmorAccount{}, nullptr);
        container = new DashboardScreenContainer(window.content());
        container->setSize({1280, 800});
        shell = window.add<DashboardShell>("Velmor.Screens", "DashboardShell");
        if (!shell) return;
        shell->show_toast = [this](const QString& t) { toasts << t; };
        container->set_dashboard_screen(shell);
        shell->set_track_manager(tracks.get());
        shell->set_velmor_connection(connection.get());
    }
    ~ShellLookRig() {
        delete shell;
        delete container;
        delete window_owns_tabs;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    uix::FlyinPanel* panel() const { return shell->laps_panel(); }
    dashboard::AnalysisPage* page(int i) const {
        const auto& pages = shell->page_collection().screens();
        return i < int(pages.size()) ? pages[size_t(i)] : nullptr;
    }
    void settle_slide() {
        if (shell->carousel()) shell->carousel()->finish_slide();
    }
    // Lets the panel's slide (an animation of the look) end.
    bool panel_hidden_now() {
        panel()->hide(true);
        return panel()->is_hidden();
    }
};

int shell_requests_to(const Json& received, const std::string& path) {
    int n = 0;
    for (const Json& r : received) n += r["path"].get<std::string>() == path ? 1 : 0;
    return n;
}

std::string shell_path_of(const std::string& uri) { return QUrl(QString::fromStdString(uri)).path().toStdString(); }

}  // namespace

class TestDashboardShell : public QObject, public velmor::testing::ServiceTest {
    Q_OBJECT

    bool demo_car(VelmorEvent& event, VelmorEventDevice& ed) { return velmor::testing::dashdata_track_day(token_, event, ed); }

private slots:
    // The shell's own behaviour is checked over two fixed pages ("Gauges" and "Track"); the
    // stored pages have tests of their own.
    void initTestCase() {
        start_service();
        DashboardShell::pages_maker() = [](DashboardShell& shell) -> std::unique_ptr<dashboard::DashboardPagesCalls> {
            return std::make_unique<velmor::testing::ShellKitPages>(shell);
        };
    }
    void init() { prepare_service(); }
    void cleanupTestCase() { stop_service(); }

    void pages_navigation() {
        ShellLookRig rig(token_);
        QVERIFY(rig.shell);
        QVERIFY(!rig.shell->initialized());
        rig.shell->enter();
        QVERIFY(rig.shell->initialized());
        QCOMPARE(int(rig.shell->page_collection().screens().size()), 2);
        QCOMPARE(rig.shell->current_screen(), rig.page(0));
        QVERIFY(rig.page(0)->is_visible());
        QCOMPARE(rig.toasts, QStringList{"Gauges"});
        // The laps panel comes in after its delay; while it is open the arrows do nothing.
        rig.clock.advance(DashboardShell::LAPS_PANEL_SHOW_DELAY + 0.01);
        QTRY_VERIFY(!rig.panel()->is_hidden());
        rig.shell->next_page();
        QTest::keyClick(rig.window.get(), Qt::Key_Right);
        QCOMPARE(rig.shell->current_screen(), rig.page(0));
        QVERIFY(rig.panel_hidden_now());

        // Next: the second page enters once its slide has loaded, the first one left.
        rig.shell->next_page();
        rig.settle_slide();
        QCOMPARE(rig.shell->current_screen(), rig.page(1));
        QVERIFY(rig.page(1)->is_visible());
        QVERIFY(!rig.page(0)->is_visible());
        QCOMPARE(rig.toasts.last(), QString("Track"));
        // The right arrow key on the last page wraps to the first; the left one back to the last.
        QTest::keyClick(rig.window.get(), Qt::Key_Right);
        rig.settle_slide();
        QCOMPARE(rig.shell->current_screen(), rig.page(0));
        QTest::keyClick(rig.window.get(), Qt::Key_Left);
        rig.settle_slide();
        QCOMPARE(rig.shell->current_screen(), rig.page(1));
        // An unnamed page shows no toast.
        rig.page(0)->set_dash_name(QString());
        const qsizetype toasts = rig.toasts.size();
        rig.shell->previous_page();
        rig.settle_slide();
        QCOMPARE(rig.shell->current_screen(), rig.page(0));
        QCOMPARE(rig.toasts.size(), toasts);

        // The lock button follows the page and toggles its lock.
        QVERIFY(rig.shell->lock_button());
        emit rig.shell->lock_button()->on_toggle_lock();
        QVERIFY(rig.page(0)->locked());
        QCOMPARE(rig.shell->lock_button()->locked(), true);
        rig.shell->next_page();
        rig.settle_slide();
        QCOMPARE(rig.shell->lock_button()->locked(), false);

        // After an exit the keys no longer move the pages.
        rig.shell->exit();
        QVERIFY(!rig.shell->input_bound());
        QTest::keyClick(rig.window.get(), Qt::Key_Right);
        QCOMPARE(rig.shell->current_screen(), rig.page(1));
        // An entry while another tab is shown binds nothing; the entry that shows the
        // dashboard's tab binds the keys again.
        rig.shell->enter();
        QVERIFY(!rig.shell->input_bound());
        auto* tabs = new uix::FixedMDTabs(rig.window.content());
        tabs->add_widget(rig.container);
        tabs->switch_tab(rig.container);
        QVERIFY(rig.container->tab_label()->active());
        rig.shell->enter();
        QVERIFY(rig.shell->input_bound());
        QTest::keyClick(rig.window.get(), Qt::Key_Right);
        rig.settle_slide();
        QCOMPARE(rig.shell->current_screen(), rig.page(0));
        rig.window_owns_tabs = tabs;
    }

    void pages_wait_for_the_track_catalogue() {
        ShellLookRig rig(token_);
        QVERIFY(rig.shell);
        rig.shell->set_track_manager(nullptr);
        rig.shell->enter();
        QVERIFY(!rig.shell->initialized());
        QVERIFY(rig.shell->page_collection().screens().empty());
        rig.shell->set_track_manager(rig.tracks.get());
        rig.shell->enter();
        QVERIFY(rig.shell->initialized());
        QCOMPARE(int(rig.shell->page_collection().screens().size()), 2);
    }

    void add_eventdevice_debounces() {
        VelmorEvent event;
        VelmorEventDevice ed;
        QVERIFY(demo_car(event, ed));
        ShellLookRig rig(token_);
        QVERIFY(rig.shell);
        service().clear_received();
        rig.shell->add_eventdevice(QString::fromStdString(*ed.uri));
        QVERIFY(rig.shell->laps_loading());
        rig.clock.advance(0.4);
        rig.shell->add_eventdevice(QString::fromStdString(*ed.uri));
        QTRY_VERIFY_WITH_TIMEOUT(!rig.shell->data().listed_eventdevices().empty(), kShellWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.shell->laps_loading(), kShellWaitMs);
        rig.clock.advance(2);
        QTest::qWait(50);
        QCOMPARE(shell_requests_to(service().received(), shell_path_of(*ed.uri)), 1);
        QVERIFY(!rig.shell->no_sessions_visible());
        QVERIFY(rig.toasts.filter("Error").isEmpty());
    }

    void add_eventdevice_failures_data() {
        QTest::addColumn<bool>("second_choice");
        QTest::addColumn<QString>("fail");
        QTest::addColumn<QString>("toast");
        QTest::newRow("unknown event device") << false << "eventdevice" << DashboardShell::EVENTDEVICE_ERROR_TOAST;
        QTest::newRow("event cannot be fetched") << false << "event" << DashboardShell::EVENT_ERROR_TOAST;
        // A second, different choice within the debounce is kept and fetched after it.
        QTest::newRow("second choice after the debounce") << true << "eventdevice" << DashboardShell::EVENTDEVICE_ERROR_TOAST;
    }
    void add_eventdevice_failures() {
        QFETCH(bool, second_choice);
        QFETCH(QString, fail);
        QFETCH(QString, toast);
        VelmorEvent event;
        VelmorEventDevice ed;
        QVERIFY(demo_car(event, ed));
        ShellLookRig rig(token_);
        QVERIFY(rig.shell);
        const std::string missing = url("/api/v1/eventdevices/999999");
        if (fail == "event") service().force_error(QString::fromStdString(shell_path_of(*ed.event_uri)), 500, Json{{"error", "boom"}});
        if (second_choice) {
            rig.shell->add_eventdevice(QString::fromStdString(*ed.uri));
            QTRY_VERIFY_WITH_TIMEOUT(!rig.shell->data().listed_eventdevices().empty(), kShellWaitMs);
            rig.clock.advance(0.3);
            rig.shell->add_eventdevice(QString::fromStdString(missing));
            QVERIFY(rig.shell->laps_loading());
            QTest::qWait(100);
            QVERIFY(rig.toasts.isEmpty());
            rig.clock.advance(1.0);
        } else {
            rig.shell->add_eventdevice(QString::fromStdString(fail == "event" ? *ed.uri : missing));
            QVERIFY(rig.shell->laps_loading());
        }
        QTRY_COMPARE_WITH_TIMEOUT(rig.toasts, QStringList{toast}, kShellWaitMs);
        QVERIFY(!rig.shell->laps_loading());
        QCOMPARE(rig.shell->no_sessions_visible(), !second_choice);
    }

    void live_indicator_follows_the_stream() {
        VelmorEvent event;
        VelmorEventDevice ed;
        QVERIFY(demo_car(event, ed));
        ShellLookRig rig(token_);
        QVERIFY(rig.shell);
        rig.shell->add_eventdevice(QString::fromStdString(*ed.uri));
        QTRY_VERIFY_WITH_TIMEOUT(!rig.shell->data().listed_eventdevices().empty(), kShellWaitMs);
        QVERIFY(!rig.shell->live_indicator_active());
        QCOMPARE(rig.shell->live_indicator_color(), QColor("#757575"));
        QCOMPARE(rig.container->icon(), QString("play-box"));
        QCOMPARE(rig.container->title(), QString("Dashboard"));
        rig.shell->data().on_telemetry_stream_started(ed.eventdevice_id, ed.device_id);
        QTRY_VERIFY_WITH_TIMEOUT(rig.shell->live_indicator_active(), kShellWaitMs);
        QCOMPARE(rig.shell->live_indicator_color(), QColor("#00E000"));
        QCOMPARE(rig.container->icon_color(), QColor("#00E000"));
        // The playback bar hides while the live lap is shown.
        QTRY_VERIFY_WITH_TIMEOUT(rig.shell->playback_bar()->blocked(), kShellWaitMs);
        rig.shell->data().on_telemetry_stream_ended(ed.eventdevice_id, ed.device_id);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.shell->live_indicator_active(), kShellWaitMs);
        QCOMPARE(rig.shell->live_indicator_color(), QColor("#757575"));
        QCOMPARE(rig.container->icon_color(), QColor("#757575"));
        QTRY_VERIFY_WITH_TIMEOUT(!rig.shell->playback_bar()->blocked(), kShellWaitMs);
    }

    void laps_panel_hides_after_a_tick() {
        VelmorEvent event;
        VelmorEventDevice ed;
        QVERIFY(demo_car(event, ed));
        ShellLookRig rig(token_);
        QVERIFY(rig.shell);
        QVERIFY(rig.window.exposed());
        rig.shell->enter();
        rig.shell->add_eventdevice(QString::fromStdString(*ed.uri));
        int lap_row = -1;
        QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                     const auto& rows = rig.shell->laps_list()->rows();
                                     for (size_t i = 0; i < rows.size(); ++i)
                                         if (rows[i].kind == dashboard::LapsListViewType::LAP) lap_row = int(i);
                                     return lap_row >= 0;
                                 }()),
                                 kShellWaitMs);
        rig.clock.advance(DashboardShell::LAPS_PANEL_SHOW_DELAY + 0.01);
        QTRY_VERIFY(!rig.panel()->is_hidden());
        rig.clock.advance(uix::FlyinPanel::MINIMUM_OPEN_TIME);
        // Without a ticked lap the pointer over the pages leaves the panel open.
        QTest::mouseMove(rig.window.get(), QPoint(300, 300));
        QVERIFY(!rig.panel()->hide_pending());
        rig.shell->laps_list()->set_lap_ticked(lap_row, true);
        QCOMPARE(rig.shell->laps_list()->selected_laps_count(), 1);
        // Over the panel nothing happens; over the pages the hide is asked for.
        QTest::mouseMove(rig.window.get(), QPoint(1200, 400));
        QVERIFY(!rig.panel()->hide_pending());
        QTest::mouseMove(rig.window.get(), QPoint(400, 300));
        QVERIFY(rig.panel()->hide_pending());
        rig.clock.advance(uix::FlyinPanel::SESSION_HIDE_DELAY + 0.01);
        QTRY_VERIFY(rig.panel()->is_hidden());
    }
};

VELMOR_TEST_MAIN(TestDashboardShell)
#include "tst_dashboard_shell.moc"
