// The dashboard end to end in the application's window, at a desktop and a phone size: signed in
// to the in-process devservice, the demo car opened through the root frame's event-device
// route, two recorded laps ticked and played, the car's live stream shown, and the pages moved
// with the arrow keys and the arrows; on the REST and on the GraphQL form of the service. Writes its pictures to VELMOR_SHOTS_DIR (skipped without
// it); run under a real OpenGL platform:
//   xvfb-run -a env VELMOR_SHOTS_DIR=/tmp/shots QT_QPA_PLATFORM=xcb build/bin/tests_dashboard_shell tst_dashboard_walkthrough
#include "core/channels.h"
#include "core/resources.h"
#include "core/system_settings.h"
#include "devservice/live_replay.h"
#include "screens/app_main_frame.h"
#include "screens/app_screen_factory.h"
#include "screens/dashboard/dashboard_shell.h"
#include "screens/dashboard_screen_container.h"
#include "screens/login_state/velmor_connection.h"
#include "screens/seams/alert_rules.h"
#include "service/api/registration.h"
#include "service/presets/preset_manager.h"
#include "service/tracks/track_manager.h"
#include "screens/seams/login_flow.h"
#include "gauges/framework/gauge_factory.h"
#include "uix/map/tile_source.h"
#include "uix/map/slippy_map_item.h"

#include "dashboard/dashdata_kit.h"
#include "support/animation_driver.h"
#include "support/look_window.h"
#include "support/service/service_shots.h"
#include "support/shots.h"
#include "support/test_main.h"
#include "support/testkit.h"
#include <QQuickStyle>
#include <memory>
#include <atomic>
#include <thread>

using namespace velmor;
using namespace velmor::screens;

namespace {
// The walkthrough signs in through its own connection: the login check has nothing to ask.
struct SignedIn : LoginFlow {
    void check_login(AppMainFrame&) override {}
    void logout(AppMainFrame&) override {}
};
}  // namespace
using velmor::testing::ManualAnimationDriver;

namespace {

// A live message of the devservice's replay sample for the event device.
Json walkthrough_live_message(const Json& id, const Json& sample) {
    Json values = Json::array();
    for (const auto& [name, value] : sample.items()) values.push_back({{"name", name}, {"value", value}});
    return Json{{"eventDeviceId", id}, {"values", values}};
}

}  // namespace

class TestDashboardWalkthrough : public QObject, public velmor::testing::ServiceShotsTest {
    Q_OBJECT

    void shot(QQuickWindow* w, ManualAnimationDriver& driver, const QString& name) {
        QVERIFY(settle_and_save(w, driver, name, 4, 300));
    }

private slots:
    void initTestCase() {
        if (!begin_shots()) QSKIP("VELMOR_SHOTS_DIR is not set");
    }
    void init() { prepare_service(); }
    void cleanupTestCase() { end_shots(); }

    // Landscape and portrait, each on both forms of the service.
    void walkthrough_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("graphql");
        QTest::newRow("desktop, REST") << QSize(1280, 800) << "desktop" << false;
        QTest::newRow("phone, REST") << QSize(400, 800) << "phone" << false;
        QTest::newRow("desktop, GraphQL") << QSize(1280, 800) << "desktop-graphql" << true;
        QTest::newRow("phone, GraphQL") << QSize(400, 800) << "phone-graphql" << true;
    }
    void walkthrough() {
        QFETCH(QSize, size);
        QFETCH(QString, suffix);
        QFETCH(bool, graphql);
        if (graphql) register_velmor_application("app", "", base(), BACKEND_GRAPHQL, url("/graphql/"));
        SystemChannels::reset_instance();
        ManualAnimationDriver driver;
        VelmorEvent event;
        VelmorEventDevice ed;
        QVERIFY(velmor::testing::dashdata_track_day(token_, event, ed));

        // The map's tiles from the devservice, as the demo's deployment gives them.
        uix::map::TileSource street;
        street.provider = uix::map::STREET_PROVIDER;
        street.url_template = QString::fromStdString(url("/tiles/street/{z}/{x}/{y}.png"));
        street.attribution = QStringLiteral("Street map: devservice");
        QVERIFY(uix::map::TileSourceRegistry::instance().register_source(street));
        gauges::add_gauge_parameters("Map View", Json{{"SATELLITE_SOURCE",
                                                       {{"PROVIDER", "velmor_satellite"},
                                                        {"URL", url("/tiles/satellite/{z}/{x}/{y}.png")},
                                                        {"ATTRIBUTION", "Satellite: devservice"}}}});
        TokenHolderPtr holder = token_;
        gauges::set_map_view_request_headers([holder, graphql]() -> Json {
            if (graphql) return Json{{"Authorization", "JWT " + holder->token_text()}, {"X-Velmor-Auth", "graphql"}};
            return Json{{"Authorization", "Bearer " + holder->token_text()}, {"X-Velmor-Auth", "legacy"}};
        });

        velmor::testing::TempDir data;
        data.write("prefs.json", R"({"general_prefs": {"setup": {"setup_enabled": "False"}}})");
        auto window = velmor::testing::LookWindow::material(
            size, "    AppMainFrame { objectName: 'main_frame'; anchors.fill: parent }", "import Velmor.Screens");
        QVERIFY(window->get());
        auto* frame = window->get()->findChild<AppMainFrame*>("main_frame");
        QVERIFY(frame);
        SystemSettings settings(data.path(), velmor::testing::build_base_dir(),
                                VelmorUserPrefs::factory(std::make_shared<RawAlertRuleCodec>()));
        settings.user_prefs()->wait_loaded();
        // The shipped venues, so that the map finds the demo car's track.
        TrackManager tracks(data.path(), velmor::testing::build_base_dir(), token_);
        tracks.prepare_local_cache();
        tracks.load_tracks();
        // The devservice's venues, as at a login (the refresh waits on the GUI thread's transport).
        std::atomic<bool> refreshed{false};
        std::thread refresh([&] {
            tracks.refresh();
            refreshed = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(refreshed.load(), velmor::testing::wait_ms(30000));
        refresh.join();
        PresetManager presets(data.path(), "");
        // Signed in as the car's driver: the map shows where the car is.
        VelmorAccount account;
        account.user_uri = ed.user_uri;
        VelmorConnection connection(token_, nullptr, account, nullptr);
        FrameParams p;
        p.settings = &settings;
        p.track_manager = &tracks;
        p.preset_manager = &presets;
        ShellServices services;
        services.screens = std::make_shared<AppScreenFactory>();
        services.login = std::make_shared<SignedIn>();
        frame->init(p, services);
        QVERIFY(window->exposed());
        frame->set_velmor_connection(&connection);

        // The demo car through the root frame's event-device route.
        frame->_eventdevice_selected(QVariantMap{{"uri", QString::fromStdString(*ed.uri)}});
        auto* container = qobject_cast<DashboardScreenContainer*>(frame->built_screen("DASHBOARD"));
        QVERIFY(container);
        QTRY_VERIFY(container->dashboard_screen());
        auto* shell = qobject_cast<DashboardShell*>(container->dashboard_screen());
        QVERIFY(shell);
        QVERIFY(shell->initialized());
        std::vector<int> lap_rows;
        QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                     lap_rows.clear();
                                     const auto& rows = shell->laps_list()->rows();
                                     for (size_t i = 0; i < rows.size(); ++i)
                                         if (rows[i].kind == dashboard::LapsListViewType::LAP) lap_rows.push_back(int(i));
                                     return lap_rows.size() >= 2;
                                 }()),
                                 velmor::testing::wait_ms(15000));
        QTest::qWait(300);
        shot(window->get(), driver, "dashboard_laps_panel-" + suffix);

        // Two recorded laps ticked and played.
        shell->laps_list()->set_lap_ticked(lap_rows[0], true);
        shell->laps_list()->set_lap_ticked(lap_rows[1], true);
        QTRY_COMPARE_WITH_TIMEOUT(int(shell->data().selected_laps().size()), 2, velmor::testing::wait_ms(15000));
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
        auto cursor_at = [&] { shell->playback_bar()->seek_progress(0.35); };
        cursor_at();
        shot(window->get(), driver, "dashboard_recorded-" + suffix);

        // The other page through the arrow key, and back through the arrow.
        QTest::keyClick(window->get(), Qt::Key_Right);
        if (shell->carousel()) shell->carousel()->finish_slide();
        const auto& pages = shell->page_collection().screens();
        QVERIFY(pages.size() >= 2);
        QCOMPARE(shell->current_screen(), pages[1]);
        QTest::qWait(1500);
        cursor_at();
        shot(window->get(), driver, "dashboard_page_two-" + suffix);
        // On through the last page, back to the first.
        for (size_t i = 1; i < pages.size(); ++i) {
            shell->next_page();
            if (shell->carousel()) shell->carousel()->finish_slide();
            if (i + 1 < pages.size()) {
                QTest::qWait(1200);
                cursor_at();
                shot(window->get(), driver, QString("dashboard_page_%1-").arg(i + 2) + suffix);
            }
        }
        QCOMPARE(shell->current_screen(), pages.front());

        // The car's live stream: the tab turns live and the playback bar goes.
        shell->data().on_telemetry_stream_started(ed.eventdevice_id, ed.device_id);
        QTRY_VERIFY_WITH_TIMEOUT(shell->live_indicator_active(), velmor::testing::wait_ms(15000));
        QTRY_VERIFY_WITH_TIMEOUT(shell->playback_bar()->blocked(), velmor::testing::wait_ms(15000));
        const dev::RecordedLap lap = dev::demo_recorded_lap();
        for (size_t i = 0; i < 300 && i < lap.samples.size(); ++i)
            shell->data().on_sensor_data(walkthrough_live_message(ed.eventdevice_id, lap.samples[i]));
        shell->laps_panel()->hide(true);
        QTest::qWait(500);
        shot(window->get(), driver, "dashboard_live-" + suffix);
        // The map page live: both renderers follow the car.
        for (size_t turn = 0; turn < shell->page_collection().screens().size(); ++turn) {
            if (shell->current_screen()->property("dash_name").toString() == QLatin1String("Map")) break;
            shell->next_page();
            if (shell->carousel()) shell->carousel()->finish_slide();
        }
        QCOMPARE(shell->current_screen()->property("dash_name").toString(), QStringLiteral("Map"));
        QTest::qWait(1500);
        for (size_t i = 300; i < 400 && i < lap.samples.size(); ++i)
            shell->data().on_sensor_data(walkthrough_live_message(ed.eventdevice_id, lap.samples[i]));
        QTest::qWait(1000);
        shot(window->get(), driver, "dashboard_map_live-" + suffix);
        // The charts page live: the two recorded laps and the live lap.
        for (size_t turn = 0; turn < shell->page_collection().screens().size(); ++turn) {
            if (shell->current_screen()->property("dash_name").toString() == QLatin1String("Charts")) break;
            shell->next_page();
            if (shell->carousel()) shell->carousel()->finish_slide();
        }
        QCOMPARE(shell->current_screen()->property("dash_name").toString(), QStringLiteral("Charts"));
        QTest::qWait(1500);
        for (size_t i = 400; i < 600 && i < lap.samples.size(); ++i)
            shell->data().on_sensor_data(walkthrough_live_message(ed.eventdevice_id, lap.samples[i]));
        QTest::qWait(1000);
        shot(window->get(), driver, "dashboard_charts_live-" + suffix);
        // The vehicle page live: the car's corners and sensors and the tyre's thermal picture.
        for (size_t turn = 0; turn < shell->page_collection().screens().size(); ++turn) {
            if (shell->current_screen()->property("dash_name").toString() == QLatin1String("Vehicle")) break;
            shell->next_page();
            if (shell->carousel()) shell->carousel()->finish_slide();
        }
        QCOMPARE(shell->current_screen()->property("dash_name").toString(), QStringLiteral("Vehicle"));
        QTest::qWait(1500);
        for (size_t i = 600; i < 700 && i < lap.samples.size(); ++i)
            shell->data().on_sensor_data(walkthrough_live_message(ed.eventdevice_id, lap.samples[i]));
        QTest::qWait(1000);
        shot(window->get(), driver, "dashboard_vehicle_live-" + suffix);

    }
};

VELMOR_TEST_MAIN(TestDashboardWalkthrough)
#include "tst_dashboard_walkthrough.moc"
