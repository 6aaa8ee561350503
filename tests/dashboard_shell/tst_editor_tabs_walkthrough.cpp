// The gauge editor's settings tabs on the demo dashboard, in the application's window at a
// desktop and a phone size: signed in to the in-process devservice, the demo car opened, two
// recorded laps ticked, then the editor of a map gauge (its Track and Settings tabs), of the video
// gauge, of a bitmap gauge and of the Driver page's analog, digital and linear gauges (their
// Settings tabs, and the analog one's PRESETS menu) opened from their pages, and the Bitmap page
// itself. Writes its
// pictures to VELMOR_SHOTS_DIR (skipped without it); run under a real OpenGL platform:
//   xvfb-run -a env VELMOR_SHOTS_DIR=/tmp/shots QT_QPA_PLATFORM=xcb build/bin/tests_dashboard_shell tst_editor_tabs_walkthrough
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
#include "gauges/editor/gauge_editor_view.h"
#include "dashboard/host/channel_analysis_widget.h"
#include "uix/popup/responsive_dialog.h"
#include "uix/map/tile_source.h"
#include "uix/map/slippy_map_item.h"

#include "dashboard/dashdata_kit.h"
#include "support/animation_driver.h"
#include "support/look_window.h"
#include "gauges/presets/presets_button.h"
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
using velmor::testing::ManualAnimationDriver;

namespace {
// Signed in through its own connection: the login check has nothing to ask.
struct EditorTabsSignedIn : LoginFlow {
    void check_login(AppMainFrame&) override {}
    void logout(AppMainFrame&) override {}
};
}  // namespace

class TestEditorTabsWalkthrough : public QObject, public velmor::testing::ServiceShotsTest {
    Q_OBJECT

    void shot(QQuickWindow* w, ManualAnimationDriver& driver, const QString& name) {
        QVERIFY(settle_and_save(w, driver, name, 4, 300));
    }

    // Moves the shell to the page of that name; false when it has none.
    static bool go_to_page(DashboardShell* shell, const QString& name) {
        for (size_t turn = 0; turn <= shell->page_collection().screens().size(); ++turn) {
            if (shell->current_screen()->property("dash_name").toString() == name) return true;
            shell->next_page();
            if (shell->carousel()) shell->carousel()->finish_slide();
        }
        return false;
    }

    // The first gauge host of the current page whose gauge is of that type.
    static dashboard::ChannelAnalysisWidget* host_of(DashboardShell* shell, const std::string& type) {
        for (auto* host : shell->current_screen()->findChildren<dashboard::ChannelAnalysisWidget*>())
            if (gauges::config_gauge_type(*host->gauge_config()) == type) return host;
        return nullptr;
    }

private slots:
    void initTestCase() {
        if (!begin_shots()) QSKIP("VELMOR_SHOTS_DIR is not set");
    }
    void init() { prepare_service(); }
    void cleanupTestCase() { end_shots(); }

    void editor_tabs_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("desktop") << QSize(1280, 800) << "desktop";
        QTest::newRow("phone") << QSize(400, 800) << "phone";
    }
    void editor_tabs() {
        QFETCH(QSize, size);
        QFETCH(QString, suffix);
        const bool graphql = false;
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
        services.login = std::make_shared<EditorTabsSignedIn>();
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
        QTest::qWait(1500);

        struct Case {
            const char* page;
            std::string type;
            QStringList tabs;
        };
        const std::vector<Case> cases{{"Map", "Map View", {"Track", "Settings"}},
                                      {"Video", "Video", {"Settings"}},
                                      {"Bitmap", "Bitmap", {"Settings"}},
                                      {"Driver", "Analog", {"Settings"}},
                                      {"Driver", "Digital", {"Settings"}},
                                      {"Driver", "Bargraph", {"Settings"}}};
        for (const Case& c : cases) {
            QVERIFY2(go_to_page(shell, c.page), c.page);
            QTest::qWait(1200);
            if (QString(c.page) == "Bitmap") shot(window->get(), driver, "bitmap_page-" + suffix);
            dashboard::ChannelAnalysisWidget* host = host_of(shell, c.type);
            QVERIFY2(host, c.page);
            host->show_customize_dialog();
            QTRY_VERIFY(host->customize_dialog());
            auto* editor = host->customize_dialog()->findChild<gauges::GaugeEditorView*>();
            QVERIFY(editor);
            QTRY_VERIFY(editor->tab_titles().size() > 1);
            for (const QString& tab : c.tabs) {
                const int index = int(editor->tab_titles().indexOf(tab));
                QVERIFY2(index >= 0, qPrintable(tab));
                editor->set_current_index(index);
                QTest::qWait(800);
                // The Driver page holds the three styled gauges: named by the gauge there.
                const QString what = QString(c.page) == "Driver" ? QString::fromStdString(c.type) : QString(c.page);
                const QString name = QString("editor_%1_%2-").arg(what.toLower(), tab.toLower());
                shot(window->get(), driver, name + suffix);
                // A style tab's PRESETS menu.
                if (auto* presets = editor->findChild<gauges::PresetsButton*>(); presets && c.type == "Analog") {
                    presets->open_menu();
                    QTRY_VERIFY(presets->menu());
                    QTest::qWait(500);
                    shot(window->get(), driver, QString("editor_%1_presets_menu-").arg(what.toLower()) + suffix);
                    presets->menu()->dismiss();
                    QTest::qWait(500);
                }
            }
            host->customize_dialog()->dismiss();
            for (int i = 0; i < 20 && host->customize_dialog(); ++i) {
                driver.step(100);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                QCoreApplication::processEvents();
            }
            QVERIFY(!host->customize_dialog());
        }
    }
};

VELMOR_TEST_MAIN(TestEditorTabsWalkthrough)
#include "tst_editor_tabs_walkthrough.moc"
