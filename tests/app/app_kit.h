#pragma once
// What the tests of the whole application share: the application's surroundings on one form of
// a devservice of its own, and the login dialog as the window shows it.
#include "app/connection.h"
#include "app/velmor_app.h"
#include "devservice/devservice.h"
#include "devservice/eventbus.h"
#include "devservice/socketio_server.h"
#include "platform/fake_keystore.h"
#include "screens/login/login_dialog.h"
#include "support/testkit.h"

#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <string>

namespace velmor::testing {

// What the application finds on a user's machine, against a devservice of its own on one form:
// the service's status announcing the form, the login's attestation secret in the environment
// (and on GraphQL the Socket.IO address), a deployment file that points at the service (the
// upload wizard reads the normaliser's address there), a fake key store, and a data folder whose
// preferences say the set-up is done. `profile` is what the application is started with:
// `app::VelmorApp app(road.profile, {.user_data_dir = road.data.path()})`.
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
        const std::string profile_text = "{\"app_id\": \"" + id + "\", \"site_url\": \"" + site + "\", \"telemetry_url\": \"" +
                                         ws + "\", \"graphql_url\": \"" + site + "graphql/\"}";
        const std::string deployment = "{\"production\": " + profile_text + ", \"development\": " + profile_text +
                                       ", \"telemetry_normalizer_url\": \"" + site + "normalize\"}";
        profile = app::profiles_from_deployment(deployment).PRODUCTION;
        data.write("deployment.json", QByteArray::fromStdString(deployment));
        qputenv("VELMOR_DEPLOYMENT_FILE", QDir(data.path()).filePath("deployment.json").toUtf8());
        data.write("prefs.json", "{\"general_prefs\": {\"setup\": {\"setup_enabled\": \"False\"}}}");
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

}  // namespace velmor::testing
