#pragma once
// The demo car's dashboard in the application's window, for the walkthroughs that look at it: the
// map's tiles from the in-process devservice, the shipped and the service's venues, the root frame
// signed in as the car's driver with the car opened through its event-device route until its
// recorded laps are listed; then two of those laps ticked and played with the cursor at 35 %.
// The helpers check with QVERIFY: after each, the caller returns when QTest::currentTestFailed().
#include "core/channels.h"
#include "core/system_settings.h"
#include "gauges/framework/gauge_factory.h"
#include "screens/app_main_frame.h"
#include "screens/app_screen_factory.h"
#include "screens/dashboard/dashboard_shell.h"
#include "screens/dashboard_screen_container.h"
#include "screens/base/velmor_connection.h"
#include "screens/seams/alert_rules.h"
#include "screens/lists/record_rows.h"
#include "screens/login_flow.h"
#include "service/api/registration.h"
#include "service/presets/preset_manager.h"
#include "service/tracks/track_manager.h"
#include "uix/map/tile_source.h"

#include "dashboard/dashdata_kit.h"
#include "support/animation_driver.h"
#include "support/dialog_kit.h"
#include "support/look_window.h"
#include "support/service/service_shots.h"
#include "support/testkit.h"

#include <QElapsedTimer>
#include <QTest>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace velmor::testing {

// Signed in through its own connection: the login check has nothing to ask.
struct DemoDashboardSignedIn : screens::LoginFlow {
    void check_login(screens::AppMainFrame&) override {}
    void logout(screens::AppMainFrame&) override {}
};

// What the open dashboard is made of, in the order it is built (and torn down backwards).
struct DemoDashboard {
    ManualAnimationDriver driver;
    VelmorEvent event;
    VelmorEventDevice ed;
    TempDir data;
    std::unique_ptr<LookWindow> window;
    std::unique_ptr<SystemSettings> settings;
    std::unique_ptr<TrackManager> tracks;
    std::unique_ptr<PresetManager> presets;
    std::unique_ptr<screens::VelmorConnection> connection;
    screens::AppMainFrame* frame = nullptr;
    screens::DashboardShell* shell = nullptr;
    std::vector<int> lap_rows;  // the laps list's rows that are laps

    // The playback cursor at 35 % of the reference lap.
    void cursor_at() const { shell->playback_bar()->seek_progress(0.35); }
};

class DemoDashboardTest : public ServiceShotsTest {
protected:
    // The window's animation driver and the window, where a test drives them.
    ManualAnimationDriver* driver_ = nullptr;
    QQuickWindow* window_ = nullptr;

    // Real time passes with the window's animations moving along with it.
    void pump(int ms) {
        QElapsedTimer t;
        t.start();
        do {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (driver_) driver_->step(16);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        } while (t.elapsed() < ms);
    }

    // Pumps (as above) until the condition holds; false when it does not within ms.
    template <class F>
    bool pump_until(F&& done, int ms = 10000) {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > wait_ms(ms)) return false;
            pump(16);
        }
        return true;
    }

    // A mouse click on the centre of the rendered item.
    bool click(QQuickItem* item) {
        if (!item || !item->isVisible() || !window_) return false;
        render_frame(window_);
        QTest::mouseClick(window_, Qt::LeftButton, {}, centre_of(item));
        return true;
    }

    void shot(QQuickWindow* w, ManualAnimationDriver& driver, const QString& name) {
        QVERIFY(settle_and_save(w, driver, name, 4, 300));
    }

    // The dashboard of the demo car at that size, on the GraphQL form of the service or the REST one.
    void open_demo_dashboard(DemoDashboard& d, QSize size, bool graphql) {
        if (graphql) register_velmor_application("app", "", base(), BACKEND_GRAPHQL, url("/graphql/"));
        SystemChannels::reset_instance();
        QVERIFY(dashdata_track_day(token_, d.event, d.ed));

        // The map's tiles from the devservice, as the demo's deployment gives them.
        uix::map::TileSource street;
        street.provider = uix::map::STREET_PROVIDER;
        street.url_template = QString::fromStdString(url("/tiles/street/{z}/{x}/{y}.png"));
        street.attribution = QStringLiteral("Street map: devservice");
        QVERIFY(uix::map::TileSourceRegistry::instance().register_source(street));
        auto tile_source = std::make_shared<gauges::MapTileSource>();
        TokenHolderPtr holder = token_;
        gauges::add_gauge_parameters(*tile_source, "Map View",
                                     Json{{"SATELLITE_SOURCE",
                                           {{"PROVIDER", "velmor_satellite"},
                                            {"URL", url("/tiles/satellite/{z}/{x}/{y}.png")},
                                            {"ATTRIBUTION", "Satellite: devservice"}}}},
                                     [holder, graphql]() -> Json {
                                         if (graphql) return Json{{"Authorization", "JWT " + holder->token_text()}, {"X-Velmor-Auth", "graphql"}};
                                         return Json{{"Authorization", "Bearer " + holder->token_text()}, {"X-Velmor-Auth", "legacy"}};
                                     });

        d.data.write("prefs.json", R"({"general_prefs": {"setup": {"setup_enabled": "False"}}})");
        d.window = LookWindow::material(size, "    AppMainFrame { objectName: 'main_frame'; anchors.fill: parent }",
                                        "import Velmor.Screens");
        QVERIFY(d.window->get());
        d.frame = d.window->get()->findChild<screens::AppMainFrame*>("main_frame");
        QVERIFY(d.frame);
        d.settings = std::make_unique<SystemSettings>(
            d.data.path(), build_base_dir(), VelmorUserPrefs::factory(std::make_shared<screens::RawAlertRuleCodec>()));
        d.settings->user_prefs()->wait_loaded();
        // As the application does at its start.
        d.settings->user_prefs()->init_pref_section("user_prefs");
        // The shipped venues, so that the map finds the demo car's track.
        d.tracks = std::make_unique<TrackManager>(d.data.path(), build_base_dir(), token_);
        d.tracks->prepare_local_cache();
        d.tracks->load_tracks();
        // The devservice's venues, as at a login (the refresh waits on the GUI thread's transport).
        std::atomic<bool> refreshed{false};
        TrackManager* tracks = d.tracks.get();
        std::thread refresh([&] {
            tracks->refresh();
            refreshed = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(refreshed.load(), velmor::testing::wait_ms(30000));
        refresh.join();
        d.presets = std::make_unique<PresetManager>(d.data.path(), build_base_dir());
        // Signed in as the car's driver: the map shows where the car is.
        VelmorAccount account;
        account.user_uri = d.ed.user_uri;
        d.connection = std::make_unique<screens::VelmorConnection>(token_, nullptr, account, nullptr);
        screens::FrameParams p;
        p.settings = d.settings.get();
        p.track_manager = d.tracks.get();
        p.preset_manager = d.presets.get();
        screens::ShellServices services;
        services.screens = std::make_shared<screens::AppScreenFactory>();
        services.login = std::make_shared<DemoDashboardSignedIn>();
        services.tile_source = tile_source;
        d.frame->init(p, services);
        QVERIFY(d.window->exposed());
        d.frame->set_velmor_connection(d.connection.get());

        // The demo car through the root frame's event-device route.
        d.frame->_eventdevice_selected(QVariant::fromValue(screens::EventDeviceRow(d.ed)));
        auto* container = qobject_cast<screens::DashboardScreenContainer*>(d.frame->built_screen("DASHBOARD"));
        QVERIFY(container);
        QTRY_VERIFY(container->dashboard_screen());
        d.shell = qobject_cast<screens::DashboardShell*>(container->dashboard_screen());
        QVERIFY(d.shell);
        QVERIFY(d.shell->initialized());
        screens::DashboardShell* shell = d.shell;
        std::vector<int>& lap_rows = d.lap_rows;
        QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                     lap_rows.clear();
                                     const auto& rows = shell->laps_list()->rows();
                                     for (size_t i = 0; i < rows.size(); ++i)
                                         if (rows[i].kind == dashboard::LapsListViewType::LAP) lap_rows.push_back(int(i));
                                     return lap_rows.size() >= 2;
                                 }()),
                                 velmor::testing::wait_ms(15000));
        QTest::qWait(300);
    }

    // Two recorded laps ticked and played, the cursor at 35 % once the page's gauges hold them.
    static void play_two_laps(DemoDashboard& d) {
        screens::DashboardShell* shell = d.shell;
        shell->laps_list()->set_lap_ticked(d.lap_rows[0], true);
        shell->laps_list()->set_lap_ticked(d.lap_rows[1], true);
        // The demo car streams, so its live lap joins the selection whenever the stream's state
        // comes in (before, between or after the ticks): only the recorded laps are counted.
        auto recorded = [shell] {
            int n = 0;
            for (const SourceRef& lap : shell->data().selected_laps()) n += lap.is_live() ? 0 : 1;
            return n;
        };
        QTRY_COMPARE_WITH_TIMEOUT(recorded(), 2, velmor::testing::wait_ms(15000));
        // Both laps reach the playback bar with their "ElapsedTime": it has a reference lap, and
        // its buttons play and seek.
        QTRY_COMPARE_WITH_TIMEOUT(int(shell->playback_bar()->laps_elapsed_times().size()), 2, velmor::testing::wait_ms(15000));
        shell->laps_panel()->hide(true);
        QTRY_VERIFY_WITH_TIMEOUT(shell->playback_bar()->ready(), velmor::testing::wait_ms(15000));
        shell->playback_bar()->start();
        shell->playback_bar()->seek_progress(0.35);
        QVERIFY(shell->playback_bar()->playback_progress() > 0.3);
        QTest::qWait(1500);  // the gauges ask for their channels after a short delay
        // The cursor once more, now that the page's gauges hold their laps.
        d.cursor_at();
    }

    // Moves the shell to the page of that name; false when it has none.
    static bool go_to_page(screens::DashboardShell* shell, const QString& name) {
        for (size_t turn = 0; turn <= shell->page_collection().screens().size(); ++turn) {
            if (shell->current_screen()->property("dash_name").toString() == name) return true;
            shell->next_page();
            if (shell->carousel()) shell->carousel()->finish_slide();
        }
        return false;
    }
};

}  // namespace velmor::testing
