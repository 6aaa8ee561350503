// A walk through the whole application as a user takes it, on the REST and the GraphQL form:
// the application of the executable (the real login and screens) against the devservice's demo
// data signs in through the login dialog, shows every tab and the screens reached from them, the
// dashboard of a car, and logs out. With VELMOR_SHOTS_DIR set it saves a screenshot of every
// step at a desktop and a phone size; scripts/walkthrough runs it under Xvfb for that.
#include "app/connection.h"
#include "app/startup.h"
#include "app/velmor_app.h"
#include "app/velmor_application.h"
#include "core/log.h"
#include "core/resources.h"
#include "devservice/devservice.h"
#include "devservice/eventbus.h"
#include "devservice/socketio_server.h"
#include "platform/fake_keystore.h"
#include "screens/app_main_frame.h"
#include "screens/app_screen_factory.h"
#include "screens/login/login_dialog.h"
#include "screens/login_state/login_state_flow.h"
#include "screens/login_state/login_token_store.h"
#include "screens/screen_behavior.h"
#include "screens/setup/setup_view.h"
#include "service/api/registration.h"
#include "support/shots.h"
#include "support/testkit.h"

#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include "support/test_main.h"

#include "app/app_plugins.h"

using namespace velmor;
using namespace velmor::app;

namespace {

screens::LoginDialog* walk_find_login_dialog(QQuickItem* item) {
    if (!item) return nullptr;
    if (auto* dialog = qobject_cast<screens::LoginDialog*>(item)) return dialog->isVisible() ? dialog : nullptr;
    for (QQuickItem* child : item->childItems())
        if (auto* found = walk_find_login_dialog(child)) return found;
    return nullptr;
}

screens::LoginDialog* walk_login_dialog(VelmorApp& app) {
    if (!app.window()) return nullptr;
    QQuickItem* root = app.window()->contentItem();
    while (root && root->parentItem()) root = root->parentItem();
    return walk_find_login_dialog(root);
}

// The shell services of the executable (main.cpp).
void walk_use_real_shell(VelmorApp& app) {
    screens::ShellServices services;
    services.login = std::make_shared<screens::LoginStateFlow>();
    services.setup = std::make_shared<screens::SetupWizardFactory>();
    services.screens = std::make_shared<screens::AppScreenFactory>();
    app.set_shell_services(services);
}

}  // namespace

class TestAppWalkthrough : public QObject {
    Q_OBJECT

    QString shots_;
    QString form_;

    // Saves the window at the desktop size and, when phone is set, at a phone size as well.
    void shot(VelmorApp& app, const QString& name, bool phone = true) {
        if (shots_.isEmpty()) return;
        QQuickWindow* window = app.window();
        window->resize(1280, 800);
        QTest::qWait(900);
        QVERIFY(velmor::testing::save_shot(window, shots_, form_ + "_" + name));
        if (!phone) return;
        window->resize(400, 800);
        QTest::qWait(900);
        QVERIFY(velmor::testing::save_shot(window, shots_, form_ + "_" + name + "_phone"));
        window->resize(1280, 800);
        QTest::qWait(300);
    }

private slots:
    void initTestCase() {
        QQuickStyle::setStyle("Material");
        shots_ = velmor::testing::shots_dir();
        set_base_dir(velmor::testing::build_base_dir());
        QVERIFY(prepare(velmor::testing::build_base_dir()).ok);
    }

    void walks_through_the_application_data() {
        QTest::addColumn<QString>("form");
        QTest::newRow("rest") << "rest";
        QTest::newRow("graphql") << "graphql";
    }
    void walks_through_the_application() {
        QFETCH(QString, form);
        form_ = form;
        const bool graphql = form == "graphql";
        dev::DevServiceThread service;
        const QString secret = QStringLiteral("walk-secret");
        service.service().set_status_mode(graphql ? dev::StatusMode::GraphqlLive : dev::StatusMode::RestOnly);
        service.service().set_attestation_secret(secret);
        qputenv("VELMOR_NATIVE_AUTH_SECRET", secret.toUtf8());
        const std::string site = service.base_url().toString().toStdString() + "/";
        const std::string ws = service.service().eventbus()->url().toString().toStdString();
        if (graphql) qputenv("VELMOR_SOCKETIO_URI", service.service().socketio()->url().toString().toUtf8());
        const std::string id(64, 'a');
        const std::string profile_text = "{\"app_id\": \"" + id + "\", \"site_url\": \"" + site + "\", \"telemetry_url\": \"" +
                                         ws + "\", \"graphql_url\": \"" + site + "graphql/\"}";
        const ConnectionParams profile =
            profiles_from_deployment("{\"production\": " + profile_text + ", \"development\": " + profile_text + "}").PRODUCTION;
        FakeKeyStore keys;
        ScopedKeyStore scoped_keys(keys);
        velmor::testing::TempDir data;
        data.write("prefs.json", "{\"general_prefs\": {\"setup\": {\"setup_enabled\": \"False\"}}}");
        {
            screens::LoginTokenStore tokens;
            screens::ScopedLoginTokenStore scoped_tokens(tokens);
            VelmorApp app(profile, {.user_data_dir = data.path()});
            walk_use_real_shell(app);
            QVERIFY(app.build());
            app.on_start();
            screens::AppMainFrame* frame = app.main_frame();

            // Sign in through the login dialog.
            QTRY_VERIFY_WITH_TIMEOUT(walk_login_dialog(app), 10000);
            shot(app, "01_login", false);
            screens::LoginDialog* dialog = walk_login_dialog(app);
            dialog->username()->setProperty("text", dev::DEMO_EMAIL);
            dialog->password()->setProperty("text", dev::DEMO_PASSWORD);
            dialog->do_login();
            QTRY_VERIFY_WITH_TIMEOUT(frame->velmor_connection(), 15000);
            QTRY_VERIFY_WITH_TIMEOUT(!walk_login_dialog(app), 5000);

            // The tabs.
            QTRY_VERIFY_WITH_TIMEOUT(frame->home_screen(), 10000);
            shot(app, "02_home");
            frame->_view_events(QStringLiteral("live"));
            QTRY_VERIFY_WITH_TIMEOUT(frame->built_screen(QStringLiteral("EVENTS")), 5000);
            shot(app, "03_events");
            frame->_view_tracks();
            QTRY_VERIFY_WITH_TIMEOUT(frame->built_screen(QStringLiteral("TRACKS")), 5000);
            shot(app, "04_tracks");

            // An event, a user, and the dashboard of a car in the event.
            frame->_event_selected(QStringLiteral("velmor://events/1"));
            QTRY_VERIFY_WITH_TIMEOUT(frame->built_screen(QStringLiteral("EVENT")), 5000);
            shot(app, "05_event");
            frame->_user_selected(QStringLiteral("velmor://users/102"));
            QTRY_VERIFY_WITH_TIMEOUT(frame->built_screen(QStringLiteral("USER")), 5000);
            shot(app, "06_user");
            frame->_eventdevice_selected(QStringLiteral("velmor://eventdevices/1"));
            QTRY_VERIFY_WITH_TIMEOUT(frame->built_screen(QStringLiteral("DASHBOARD")), 10000);
            shot(app, "07_dashboard");

            // Log out: the login dialog opens again.
            frame->_logout();
            QVERIFY(!frame->velmor_connection());
            QTRY_VERIFY_WITH_TIMEOUT(walk_login_dialog(app), 5000);
            shot(app, "08_logged_out", false);
            app.on_stop();
        }
        unregister_velmor_application();
        qunsetenv("VELMOR_NATIVE_AUTH_SECRET");
        qunsetenv("VELMOR_SOCKETIO_URI");
    }
};

namespace {
int run_app_walkthrough_test(int argc, char** argv) {
    velmor::app::VelmorGuiApplication app(argc, argv);
    velmor::install_log_handler();
    TestAppWalkthrough test;
    return QTest::qExec(&test, argc, argv);
}
}  // namespace
VELMOR_TEST_ENTRY(run_app_walkthrough_test)
#include "tst_app_walkthrough.moc"
