// The road a user takes with a log of another logger, on the REST and the GraphQL form: the
// application of the executable signs in, opens the event of the demo's live car, uploads a VBOX
// log of laps around the event's circuit for the car through the wizard, and then opens the car's
// dashboard, whose laps list (as the dashboard fetches it) holds the uploaded laps after the
// car's own.
#include "app/app_kit.h"
#include "app/connection.h"
#include "app/startup.h"
#include "app/velmor_app.h"
#include "app/velmor_application.h"
#include "core/log.h"
#include "core/resources.h"
#include "dashboard/data/laps_list_view.h"
#include "devservice/devservice.h"
#include "devservice/eventbus.h"
#include "devservice/lap_timing.h"
#include "devservice/socketio_server.h"
#include "platform/fake_keystore.h"
#include "screens/app_main_frame.h"
#include "screens/app_screen_factory.h"
#include "screens/dashboard/dashboard_shell.h"
#include "screens/dashboard_screen_container.h"
#include "screens/events/event_screen.h"
#include "screens/lists/device_list_views.h"
#include "screens/login/login_dialog.h"
#include "screens/login_state_flow.h"
#include "screens/login/login_token_store.h"
#include "screens/setup/setup_view.h"
#include "screens/upload/channel_normalization_preview_screen.h"
#include "screens/upload/lap_recalculation_screen.h"
#include "screens/upload/log_converter_screen.h"
#include "screens/upload/log_uploader.h"
#include "screens/upload/upload_screen.h"
#include "service/api/registration.h"
#include "support/testkit.h"
#include "support/vbox_laps.h"

#include <QFile>
#include <QSet>
#include <QQuickStyle>
#include <QSignalSpy>
#include <cmath>
#include "support/test_main.h"

#include "app/app_plugins.h"

using namespace velmor;
using namespace velmor::app;


class TestUploadRoad : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(velmor::testing::prepare_app_tests()); }

    void uploaded_laps_reach_the_cars_laps_list_data() { velmor::testing::app_form_rows(); }
    void uploaded_laps_reach_the_cars_laps_list() {
        QFETCH(QString, form);
        const bool graphql = form == "graphql";
        velmor::testing::AppRoad road(graphql, QStringLiteral("road-secret"));
        dev::DevServiceThread& service = road.service;
        velmor::testing::TempDir& data = road.data;
        const ConnectionParams& profile = road.profile;
        const std::optional<TrackMap> circuit = dev::venue_track(dev::live_replay_venue());
        QVERIFY(circuit && circuit->map_points.size() > 10);
        const QString log_path = velmor::testing::vbox_laps_along(QDir(data.path()).filePath("road.vbo"), *circuit, 5);
        {
            velmor::testing::AppRun run(profile, data.path());
            VelmorApp& app = run.app;
            QVERIFY(run.start());
            screens::AppMainFrame* frame = app.main_frame();
            QTRY_VERIFY_WITH_TIMEOUT(velmor::testing::shown_login_dialog(app), velmor::testing::wait_ms(10000));
            screens::LoginDialog* dialog = velmor::testing::shown_login_dialog(app);
            velmor::testing::log_in_as_demo(dialog);
            QTRY_VERIFY_WITH_TIMEOUT(frame->velmor_connection(), velmor::testing::wait_ms(15000));

            // The event of the live car, and the car's row among its competitors.
            const QString event_uri = graphql ? QStringLiteral("velmor://events/00000000-0000-4000-8000-000000000001")
                                              : service.base_url().toString() + QStringLiteral("/api/v1/events/1");
            frame->_event_selected(event_uri);
            QTRY_VERIFY_WITH_TIMEOUT(frame->built_screen(QStringLiteral("EVENT")), velmor::testing::wait_ms(5000));
            auto* event = qobject_cast<screens::EventScreen*>(frame->built_screen(QStringLiteral("EVENT")));
            QVERIFY(event);
            screens::EventDeviceRow car;
            QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                         for (const QVariant& row : event->eventdevice_list()->rows()) {
                                             const auto record = row.toMap().value("eventdevice").value<screens::EventDeviceRow>();
                                             if (record.name() == QLatin1String("Caterham #17")) car = record;
                                         }
                                         return !car.is_null();
                                     }()),
                                     velmor::testing::wait_ms(10000));

            // The car's dashboard, opened from its row before the upload: its own laps, 1 to 16.
            screens::DashboardShell* dashboard = nullptr;
            velmor::testing::open_car_dashboard(frame, event, car, dashboard);
            if (QTest::currentTestFailed()) return;
            auto lap_numbers = [dashboard] {
                QStringList numbers;
                for (const auto& row : dashboard->laps_list()->rows())
                    if (row.kind == dashboard::LapsListViewType::LAP && row.lap) numbers << QString::number(row.lap->lap_number.value_or(-1));
                return numbers;
            };
            QTRY_VERIFY2_WITH_TIMEOUT(lap_numbers().contains("16"), qPrintable(lap_numbers().join(' ')), velmor::testing::wait_ms(20000));
            // The car streams, so the service may add a lap of its own meanwhile; the upload's
            // laps follow the last one there is when it arrives.
            int listed_last = 0;
            for (const QString& n : lap_numbers()) listed_last = std::max(listed_last, n.toInt());

            // The wizard, as its steps' buttons take it.
            QVERIFY(event->open_upload_logfile_dialog(car));
            screens::LogUploader* wizard = event->uploader();
            QVERIFY(wizard);
            velmor::testing::upload_through_the_wizard(wizard, QStringLiteral("VBox"), log_path);
            if (QTest::currentTestFailed()) return;
            event->upload_dialog()->dismiss();

            // The car opened again from its row: the laps list as the dashboard fetches it now
            // holds the uploaded laps after the car's own, each once.
            // (A repeat of a choice within the dashboard's debounce of 1 s is dropped: the user
            // comes back later than that.)
            QTest::qWait(int(screens::DashboardShell::USER_INTERACTION_DELAY * 1000) + 200);
            frame->_event_selected(event_uri);
            event->row_owner()->select_eventdevice(car);
            const QString uploaded_last = QString::number(listed_last + 5);
            QTRY_VERIFY2_WITH_TIMEOUT(lap_numbers().contains(uploaded_last), qPrintable(lap_numbers().join(' ')),
                                      velmor::testing::wait_ms(20000));
            const QStringList numbers = lap_numbers();
            QCOMPARE(QSet<QString>(numbers.begin(), numbers.end()).size(), numbers.size());  // each once
            QVERIFY2(numbers.contains("1") && numbers.contains("16"), qPrintable(numbers.join(' ')));
            app.on_stop();
        }
    }
};

VELMOR_APP_TEST_MAIN(TestUploadRoad)
#include "tst_upload_road.moc"
