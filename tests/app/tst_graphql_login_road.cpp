// The login road of the whole application on the GraphQL form: the application on backend
// "auto" against the devservice announcing GraphQL signs in through the login dialog (an
// attested login), starts again signed in from the stored token, and logs out. With
// VELMOR_SHOTS_DIR set it saves a screenshot of each state; run it under a real OpenGL platform
// to look at them: xvfb-run -a env VELMOR_SHOTS_DIR=/tmp/shots QT_QPA_PLATFORM=xcb <this test>.
#include "app/app_kit.h"
#include "app/connection.h"
#include "app/startup.h"
#include "app/velmor_app.h"
#include "app/velmor_application.h"
#include "core/log.h"
#include "core/resources.h"
#include "devservice/devservice.h"
#include "platform/fake_keystore.h"
#include "screens/app_main_frame.h"
#include "screens/login/login_dialog.h"
#include "screens/login_state_flow.h"
#include "screens/login/login_token_store.h"
#include "screens/setup/setup_view.h"
#include "service/api/registration.h"
#include "support/animation_driver.h"
#include "support/shots.h"
#include "support/testkit.h"

#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRegularExpression>
#include "support/test_main.h"

#include "app/app_plugins.h"

using namespace velmor;
using namespace velmor::app;

namespace {

constexpr const char* kService = "quorvane.VelmorApp";

// The operation names of the GraphQL requests received, oldest first.
QStringList operations_of(const Json& received) {
    static const QRegularExpression name(QStringLiteral("^\\s*(?:query|mutation)\\s+(\\w+)"));
    QStringList out;
    for (const Json& r : received) {
        if (r["path"] != "/graphql/") continue;
        const Json body = parse_json(r["body"].get<std::string>());
        out << name.match(QString::fromStdString(body["query"].get<std::string>())).captured(1);
    }
    return out;
}

// The operations of the login road, without the catalogues' reads that run beside it.
QStringList login_operations_of(const Json& received) {
    QStringList out = operations_of(received);
    out.removeIf([](const QString& op) { return op.startsWith("Venue") || op.startsWith("Preset"); });
    return out;
}

}  // namespace

class TestGraphqlLoginRoad : public QObject {
    Q_OBJECT

    QString shots_;

    void shot(VelmorApp& app, const QString& name) {
        if (shots_.isEmpty()) return;
        // Let the toast and the dialog's opening settle on the real clock.
        QTest::qWait(900);
        QVERIFY(velmor::testing::save_shot(app.window(), shots_, name));
    }

private slots:
    void initTestCase() {
        shots_ = velmor::testing::shots_dir();
        QVERIFY(velmor::testing::prepare_app_tests());
    }

    void signs_in_restarts_signed_in_and_logs_out() {
        dev::DevServiceThread service;
        service.service().set_status_mode(dev::StatusMode::GraphqlLive);
        service.service().set_attestation_secret("road-secret");
        qputenv("VELMOR_NATIVE_AUTH_SECRET", "road-secret");
        const std::string site = service.base_url().toString().toStdString() + "/";
        const std::string id(64, 'a');
        const ConnectionParams profile =
            profiles_from_deployment("{\"production\": {\"app_id\": \"" + id + "\", \"site_url\": \"" + site +
                                     "\", \"telemetry_url\": \"ws://127.0.0.1:9/\", \"graphql_url\": \"" + site +
                                     "graphql/\"}, \"development\": {\"app_id\": \"" + id + "\", \"site_url\": \"" + site +
                                     "\", \"telemetry_url\": \"ws://127.0.0.1:9/\", \"graphql_url\": \"" + site + "graphql/\"}}")
                .PRODUCTION;
        QCOMPARE(QString::fromStdString(profile.backend), QStringLiteral("auto"));
        FakeKeyStore keys;
        ScopedKeyStore scoped_keys(keys);
        velmor::testing::TempDir data;
        data.write("prefs.json", "{\"general_prefs\": {\"setup\": {\"setup_enabled\": \"False\"}}}");

        // First run: no token, so the login dialog opens; the demo login signs in.
        {
            velmor::testing::AppRun run(profile, data.path(), false);  // the real login and set-up only
            VelmorApp& app = run.app;
            QVERIFY(run.start());
            QCOMPARE(QString::fromStdString(VELMOR_APP()->backend), QStringLiteral("graphql"));
            QTRY_VERIFY_WITH_TIMEOUT(velmor::testing::shown_login_dialog(app), velmor::testing::wait_ms(10000));
            screens::LoginDialog* dialog = velmor::testing::shown_login_dialog(app);
            shot(app, "graphql_login_dialog");
            velmor::testing::log_in_as_demo(dialog);
            QTRY_VERIFY_WITH_TIMEOUT(app.main_frame()->velmor_connection(), velmor::testing::wait_ms(15000));
            QTRY_VERIFY_WITH_TIMEOUT(!velmor::testing::shown_login_dialog(app), velmor::testing::wait_ms(5000));
            QCOMPARE(login_operations_of(service.service().received()), (QStringList{"TokenAuth", "AccountMe", "UserMe"}));
            // Signed in, the catalogues' deferred full downloads run on the GraphQL form.
            QTRY_VERIFY_WITH_TIMEOUT(operations_of(service.service().received()).contains("Venues"), velmor::testing::wait_ms(15000));
            QTRY_VERIFY_WITH_TIMEOUT(operations_of(service.service().received()).contains("PresetMappings"), velmor::testing::wait_ms(15000));
            QVERIFY(!keys.value(kService, "graphql_token").value_or("").empty());
            QVERIFY(!keys.value(kService, "graphql_refresh_token").value_or("").empty());
            QCOMPARE(app.main_frame()->user_uri(), QStringLiteral("velmor://users/me"));
            shot(app, "graphql_signed_in");
            app.on_stop();
        }
        unregister_velmor_application();
        service.service().clear_received();

        // Second run: the stored token signs in without the dialog.
        {
            velmor::testing::AppRun run(profile, data.path(), false);  // the real login and set-up only
            VelmorApp& app = run.app;
            QVERIFY(run.start());
            QTRY_VERIFY_WITH_TIMEOUT(app.main_frame()->velmor_connection(), velmor::testing::wait_ms(15000));
            QVERIFY(!velmor::testing::shown_login_dialog(app));
            QCOMPARE(login_operations_of(service.service().received()), (QStringList{"AccountMe", "UserMe"}));
            shot(app, "graphql_restarted_signed_in");

            // Logout: the token is forgotten and the dialog opens again a second later.
            app.main_frame()->_logout();
            QVERIFY(!app.main_frame()->velmor_connection());
            QCOMPARE(keys.value(kService, "graphql_token").value_or("<absent>"), std::string());
            QTRY_VERIFY_WITH_TIMEOUT(velmor::testing::shown_login_dialog(app), velmor::testing::wait_ms(5000));
            shot(app, "graphql_logged_out");
            app.on_stop();
        }
        unregister_velmor_application();
        qunsetenv("VELMOR_NATIVE_AUTH_SECRET");
    }
};

VELMOR_APP_TEST_MAIN(TestGraphqlLoginRoad)
#include "tst_graphql_login_road.moc"
