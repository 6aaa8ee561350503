// The dashboard end to end in the application's window, at a desktop and a phone size: signed in
// to the in-process devservice, the demo car opened through the root frame's event-device
// route, two recorded laps ticked and played, the car's live stream shown, and the pages moved
// with the arrow keys and the arrows; on the REST and on the GraphQL form of the service. Writes its pictures to VELMOR_SHOTS_DIR (skipped without
// it); run under a real OpenGL platform:
//   xvfb-run -a env VELMOR_SHOTS_DIR=/tmp/shots QT_QPA_PLATFORM=xcb build/bin/tests_dashboard_shell tst_dashboard_walkthrough
#include "devservice/live_replay.h"
#include "dashboard_shell/demo_dashboard_kit.h"
#include "support/test_main.h"

using namespace velmor;
using namespace velmor::screens;

using velmor::testing::ManualAnimationDriver;

namespace {

// A live message of the devservice's replay sample for the event device.
Json walkthrough_live_message(const Json& id, const Json& sample) {
    Json values = Json::array();
    for (const auto& [name, value] : sample.items()) values.push_back({{"name", name}, {"value", value}});
    return Json{{"eventDeviceId", id}, {"values", values}};
}

}  // namespace

class TestDashboardWalkthrough : public QObject, public velmor::testing::DemoDashboardTest {
    Q_OBJECT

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
        velmor::testing::DemoDashboard demo;
        open_demo_dashboard(demo, size, graphql);
        if (QTest::currentTestFailed()) return;
        DashboardShell* shell = demo.shell;
        QQuickWindow* window = demo.window->get();
        ManualAnimationDriver& driver = demo.driver;
        const VelmorEventDevice& ed = demo.ed;
        shot(window, driver, "dashboard_laps_panel-" + suffix);

        play_two_laps(demo);
        if (QTest::currentTestFailed()) return;
        shot(window, driver, "dashboard_recorded-" + suffix);

        // The other page through the arrow key, and back through the arrow.
        QTest::keyClick(window, Qt::Key_Right);
        if (shell->carousel()) shell->carousel()->finish_slide();
        const auto& pages = shell->page_collection().screens();
        QVERIFY(pages.size() >= 2);
        QCOMPARE(shell->current_screen(), pages[1]);
        // Paused: the page comes into view at the playback's time, untouched.
        QCOMPARE(shell->playback_bar()->state(), QStringLiteral("pause"));
        QTest::qWait(1500);
        shot(window, driver, "dashboard_page_two-" + suffix);
        // On through the last page, back to the first.
        for (size_t i = 1; i < pages.size(); ++i) {
            shell->next_page();
            if (shell->carousel()) shell->carousel()->finish_slide();
            if (i + 1 < pages.size()) {
                QTest::qWait(1200);
                shot(window, driver, QString("dashboard_page_%1-").arg(i + 2) + suffix);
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
        shot(window, driver, "dashboard_live-" + suffix);
        // The map page live: both renderers follow the car.
        go_to_page(shell, QStringLiteral("Map"));
        QCOMPARE(shell->current_screen()->property("dash_name").toString(), QStringLiteral("Map"));
        QTest::qWait(1500);
        for (size_t i = 300; i < 400 && i < lap.samples.size(); ++i)
            shell->data().on_sensor_data(walkthrough_live_message(ed.eventdevice_id, lap.samples[i]));
        QTest::qWait(1000);
        shot(window, driver, "dashboard_map_live-" + suffix);
        // The charts page live: the two recorded laps and the live lap.
        go_to_page(shell, QStringLiteral("Charts"));
        QCOMPARE(shell->current_screen()->property("dash_name").toString(), QStringLiteral("Charts"));
        QTest::qWait(1500);
        for (size_t i = 400; i < 600 && i < lap.samples.size(); ++i)
            shell->data().on_sensor_data(walkthrough_live_message(ed.eventdevice_id, lap.samples[i]));
        QTest::qWait(1000);
        shot(window, driver, "dashboard_charts_live-" + suffix);
        // The vehicle page live: the car's corners and sensors and the tyre's thermal picture.
        go_to_page(shell, QStringLiteral("Vehicle"));
        QCOMPARE(shell->current_screen()->property("dash_name").toString(), QStringLiteral("Vehicle"));
        QTest::qWait(1500);
        for (size_t i = 600; i < 700 && i < lap.samples.size(); ++i)
            shell->data().on_sensor_data(walkthrough_live_message(ed.eventdevice_id, lap.samples[i]));
        QTest::qWait(1000);
        shot(window, driver, "dashboard_vehicle_live-" + suffix);

    }
};

VELMOR_TEST_MAIN(TestDashboardWalkthrough)
#include "tst_dashboard_walkthrough.moc"
