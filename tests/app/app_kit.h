#pragma once
// What the tests of the whole application share: the application's surroundings on one form of
// a devservice of its own, the application started with the executable's shell, the login
// dialog as the window shows it, and the entry that runs a test under the executable's
// application object.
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
#include "support/test_main.h"
#include "support/testkit.h"

#include <QDir>
#include <QQuickStyle>
#include <QTest>
#include <QQuickItem>
#include <QQuickWindow>
#include <functional>
#include <string>

namespace velmor::testing {

// What the application finds on a user's machine, against a devservice of its own on one form:
// the service's status announcing the form, the login's attestation secret in the environment
// (and on GraphQL the Socket.IO address), a deployment file that points at the service (the
// upload wizard reads the normaliser's address there), a fake key store, and a data folder whose
// preferences say the set-up is done. `profile` is what the application is started with:
// `app::VelmorApp app(road.profile, {.user_data_dir = road.data.path()})`. When the road ends, the
// application's registration and the environment go with it.
struct AppRoad {
    dev::DevServiceThread service;
    FakeKeyStore keys;
    ScopedKeyStore scoped_keys{keys};
    TempDir data;
    app::ConnectionParams profile;

    AppRoad(bool graphql, const QString& secret) {
        service.service().set_status_mode(graphql ? dev::StatusMode::GraphqlLive : dev::StatusMode::RestOnly);
        service.service().set_attestation_secret(secret);
        qputenv("VELMOR_NATIVE_AUTH_SECRET", secret.toUtf8());
        const std::string site = service.base_url().toString().toStdString() + "/";
        const std::string ws = service.service().eventbus()->url().toString().toStdString();
        if (graphql) qputenv("VELMOR_SOCKETIO_URI", service.service().socketio()->url().toString().toUtf8());
        const std::string id(64, 'a');
        // The live server the login token may go to, as the demo's deployment names it.
        const std::string live = ", \"live_hosts\": [\"" + service.service().socketio()->url().toString().toStdString() + "\"]";
        const std::string profile_text = "{\"app_id\": \"" + id + "\", \"site_url\": \"" + site + "\", \"telemetry_url\": \"" +
                                         ws + "\", \"graphql_url\": \"" + site + "graphql/\"" + live + "}";
        const std::string deployment = "{\"production\": " + profile_text + ", \"development\": " + profile_text +
                                       ", \"telemetry_normalizer_url\": \"" + site + "normalize\"}";
        profile = app::profiles_from_deployment(deployment).PRODUCTION;
        data.write("deployment.json", QByteArray::fromStdString(deployment));
        qputenv("VELMOR_DEPLOYMENT_FILE", QDir(data.path()).filePath("deployment.json").toUtf8());
        data.write("prefs.json", "{\"general_prefs\": {\"setup\": {\"setup_enabled\": \"False\"}}}");
    }
    ~AppRoad() {
        unregister_velmor_application();
        qunsetenv("VELMOR_NATIVE_AUTH_SECRET");
        qunsetenv("VELMOR_SOCKETIO_URI");
        qunsetenv("VELMOR_DEPLOYMENT_FILE");
    }
    AppRoad(const AppRoad&) = delete;
    AppRoad& operator=(const AppRoad&) = delete;
};

// For initTestCase: the Material style and the build's base folder, prepared as the executable
// prepares it; false when the preparation fails.
inline bool prepare_app_tests() {
    QQuickStyle::setStyle("Material");
    set_base_dir(build_base_dir());
    return app::prepare(build_base_dir()).ok;
}

// The rows "rest" and "graphql" of the column "form".
inline void app_form_rows() {
    QTest::addColumn<QString>("form");
    QTest::newRow("rest") << "rest";
    QTest::newRow("graphql") << "graphql";
}

// The shell services of the executable (main.cpp): the real login state and setup wizard, and
// unless `screens` is false the real screens.
inline void use_real_shell(app::VelmorApp& app, bool screens = true) {
    velmor::screens::ShellServices services;
    services.login = std::make_shared<velmor::screens::LoginStateFlow>();
    services.setup = std::make_shared<velmor::screens::SetupWizardFactory>();
    if (screens) services.screens = std::make_shared<velmor::screens::AppScreenFactory>();
    app.set_shell_services(services);
}

// One run of the application with the executable's shell over the data folder, its login tokens
// in a store of its own; start() builds and starts it.
struct AppRun {
    velmor::screens::LoginTokenStore tokens;
    velmor::screens::ScopedLoginTokenStore scoped_tokens{tokens};
    app::VelmorApp app;

    AppRun(const app::ConnectionParams& profile, const QString& data_dir, bool screens = true)
        : app(profile, {.user_data_dir = data_dir}) {
        use_real_shell(app, screens);
    }
    // False when the application does not build.
    [[nodiscard]] bool start() {
        if (!app.build()) return false;
        app.on_start();
        return true;
    }
};

// The visible login dialog at or below item, or null.
inline screens::LoginDialog* find_shown_login_dialog(QQuickItem* item) {
    if (!item) return nullptr;
    if (auto* dialog = qobject_cast<screens::LoginDialog*>(item)) return dialog->isVisible() ? dialog : nullptr;
    for (QQuickItem* child : item->childItems())
        if (auto* found = find_shown_login_dialog(child)) return found;
    return nullptr;
}

// The login dialog the application's window shows now (the overlay holds the dialogs), or null.
inline screens::LoginDialog* shown_login_dialog(app::VelmorApp& app) {
    if (!app.window()) return nullptr;
    QQuickItem* root = app.window()->contentItem();
    while (root && root->parentItem()) root = root->parentItem();
    return find_shown_login_dialog(root);
}

// The demo login typed into the dialog and sent.
inline void log_in_as_demo(screens::LoginDialog* dialog) {
    dialog->username()->setProperty("text", dev::DEMO_EMAIL);
    dialog->password()->setProperty("text", dev::DEMO_PASSWORD);
    dialog->do_login();
}

// The car of an event's row chosen: `dashboard` is the shell of the car's dashboard once the
// root frame has built it, else null (a failed check, QTest::currentTestFailed()).
inline void open_car_dashboard(screens::AppMainFrame* frame, screens::EventScreen* event, const screens::EventDeviceRow& car,
                               screens::DashboardShell*& dashboard) {
    dashboard = nullptr;
    event->row_owner()->select_eventdevice(car);
    QTRY_VERIFY_WITH_TIMEOUT(frame->built_screen(QStringLiteral("DASHBOARD")), wait_ms(10000));
    auto* container = qobject_cast<screens::DashboardScreenContainer*>(frame->built_screen(QStringLiteral("DASHBOARD")));
    QVERIFY(container);
    QTRY_VERIFY_WITH_TIMEOUT(container->dashboard_screen(), wait_ms(10000));
    dashboard = qobject_cast<screens::DashboardShell*>(container->dashboard_screen());
    QVERIFY(dashboard);
}

// The log upload wizard taken through its steps by their buttons, from a file of the provider to
// the upload's "success"; `at` is told the step shown ("2_review", "4_done"). A failed check ends
// it: the caller looks at QTest::currentTestFailed().
inline void upload_through_the_wizard(screens::LogUploader* wizard, const QString& provider, const QString& file,
                                      const std::function<void(const QString& step)>& at = {}) {
    screens::LogConverterScreen* file_step = wizard->log_converter_screen();
    file_step->select_provider(provider);
    file_step->on_file_selected({file});
    file_step->next_pressed();
    QTRY_COMPARE_WITH_TIMEOUT(wizard->current_screen(), QStringLiteral("channel_normalization_preview_screen"),
                              wait_ms(15000));
    if (at) at(QStringLiteral("2_review"));
    // Next is taken once the channel review has its answer.
    auto review_done = [wizard] {
        wizard->channel_normalization_preview_screen()->next_pressed();
        return wizard->current_screen() == QLatin1String("lap_recalculation_screen");
    };
    QTRY_VERIFY_WITH_TIMEOUT(review_done(), wait_ms(15000));
    wizard->lap_recalculation_screen()->left_pressed();
    screens::UploadScreen* upload = wizard->upload_screen();
    upload->action_pressed();
    QTRY_COMPARE_WITH_TIMEOUT(upload->upload_status_text(), QStringLiteral("success"), wait_ms(20000));
    if (at) at(QStringLiteral("4_done"));
}

}  // namespace velmor::testing

// The entry of a test of the whole application: the executable's application object, whose event
// delivery catches exceptions, and its log handler.
#define VELMOR_APP_TEST_MAIN(TestObject)                       \
    namespace {                                                \
    int velmor_run_app_##TestObject(int argc, char** argv) {   \
        velmor::app::VelmorGuiApplication app(argc, argv);     \
        velmor::install_log_handler();                         \
        TestObject test;                                       \
        return QTest::qExec(&test, argc, argv);                \
    }                                                          \
    }                                                          \
    VELMOR_TEST_ENTRY(velmor_run_app_##TestObject)
