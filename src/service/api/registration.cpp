/*
 * Keeps the registered application and the deployment's token hosts, and answers from them which
 * backend is in use, which addresses may receive credentials and which headers a request carries.
 * Registration settles the backend first, probing the site's status when the choice is left open,
 * and then publishes the application for other threads to read. The header functions throw until
 * that has happened, while the address checks simply refuse.
 */
#include "service/api/registration.h"

#include "core/log.h"
#include "core/text.h"
#include "core/time_limits.h"
#include "service/api/api_errors.h"
#include "service/api/token_holder.h"
#include "service/graphql/graphql_client.h"
#include "service/graphql/graphql_compat_request.h"

#include <QSslSocket>
#include <algorithm>
#include <mutex>

namespace velmor {

namespace {

// Guards both variables below. It is not recursive, so code holding it must not call VELMOR_APP();
// is_service_address fetches the application before it locks.
std::mutex g_app_mutex;
// The object is const and replaced as a whole, so a reader keeps a consistent application through
// its own shared_ptr even if another is registered meanwhile.
std::shared_ptr<const VelmorApplication> g_app;
std::vector<std::string> g_token_hosts;  // under g_app_mutex

std::shared_ptr<const VelmorApplication> registered_app() {
    auto app = VELMOR_APP();
    if (!app) throw VelmorApplicationNotRegistered();
    return app;
}

}  // namespace

std::shared_ptr<const VelmorApplication> VELMOR_APP() {
    std::lock_guard lock(g_app_mutex);
    return g_app;
}

std::string resolve_backend(const std::string& requested,
                            const std::optional<std::string>& velmor_url) {
    // An explicit choice is returned without touching the network; only the automatic one with an
    // address probes the site, and a failed probe means REST.
    if (requested != BACKEND_AUTO) return requested;
    if (!velmor_url) return BACKEND_REST;
    return is_graphql_site_live(*velmor_url) ? BACKEND_GRAPHQL : BACKEND_REST;
}

void register_velmor_application(const std::string& app_id, const std::string& app_secret,
                                 const std::optional<std::string>& velmor_url,
                                 const std::string& backend,
                                 const std::optional<std::string>& graphql_url) {
    // Resolved before the lock is taken, because the probe may block until its timeout and readers
    // must not wait for it.
    const std::string resolved = resolve_backend(backend, velmor_url);
    auto app = std::make_shared<const VelmorApplication>(app_id, app_secret, velmor_url, resolved,
                                                         graphql_url);
    std::string warned;
    for (const std::string* address : {&app->velmor_url, &app->graphql_url}) {
        const QUrl url(QString::fromStdString(*address));
        // Skips addresses without a host, and the second address when it shares the origin just
        // warned about, so one server gives one warning.
        if (url.host().isEmpty() || is_secure_address(url) || origin_of(url) == warned) continue;
        warned = origin_of(url);
        log_warning("VelmorAPI: {} has no TLS; every request to it will be refused", warned);
    }
    {
        std::lock_guard lock(g_app_mutex);
        // app is empty after this move, so the code below uses resolved instead of app->backend.
        g_app = std::move(app);
    }
    // On the GraphQL form blocking fetches of velmor:// addresses go to the GraphQL layer.
    if (resolved == BACKEND_GRAPHQL) install_compat_sync_executor();
    log_info("VelmorAPI: backend selected: {} (requested={})", resolved, backend);
}

// Drops the application only. The token hosts stay stored, but is_service_address accepts nothing
// until an application is registered again.
void unregister_velmor_application() {
    std::lock_guard lock(g_app_mutex);
    g_app.reset();
}

bool use_graphql_backend() {
    const auto app = VELMOR_APP();
    return app && app->backend == BACKEND_GRAPHQL;
}

QUrl site_status_url(const std::string& velmor_url) {
    QString base = QString::fromStdString(velmor_url);
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    // Exactly one slash must end the base, because resolving a relative name replaces the last
    // path segment: "/v1/" gives "/v1/status.json", while "/v1" would give "/status.json".
    base += QLatin1Char('/');
    return QUrl(base).resolved(QUrl(QStringLiteral("status.json")));
}

std::optional<Json> get_site_status(const std::string& velmor_url) {
    try {
        const HttpResult answer =
            BlockingHttp::get(site_status_url(velmor_url), Json::object(),
                              scaled_limit_ms(SITE_STATUS_TIMEOUT_SECONDS * 1000));
        if (!answer.answered() || answer.status != 200) return std::nullopt;
        const auto content_type = answer.header("content-type");
        // A substring test, so that "application/json; charset=utf-8" passes as well.
        if (!content_type || content_type->find("application/json") == std::string::npos)
            return std::nullopt;
        // fromUtf8 puts replacement characters in place of malformed bytes, so encoding the text
        // again no longer matches the body.
        const QString text = QString::fromUtf8(answer.body);
        // Strict UTF-8: a body that does not decode gives no status.
        if (text.toUtf8() != answer.body) return std::nullopt;
        return parse_json(answer.body.toStdString());
    } catch (const std::exception& e) {
        log_debug("VelmorAPI: status probe failed: {}", e.what());
        return std::nullopt;
    }
}

bool is_graphql_site_live(const std::string& velmor_url) {
    const auto status = get_site_status(velmor_url);
    if (!status || !status->is_object()) return false;
    const auto service = status->find("service");
    const auto state = status->find("status");
    // The service name is compared too, so a status.json of some other site does not count as
    // live.
    return service != status->end() && *service == "velmor-api" && state != status->end() &&
           *state == SITE_STATUS_LIVE;
}

void set_deployment_token_hosts(std::vector<std::string> hosts) {
    std::lock_guard lock(g_app_mutex);
    g_token_hosts = std::move(hosts);
}

namespace {

// The origin of an address with ws read as http and wss as https: a live stream's address and
// the deployment's entry for it compare equal whichever of the two schemes each uses.
std::string http_origin_of(const QUrl& url) {
    QUrl copy = url;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("ws")) copy.setScheme(QStringLiteral("http"));
    if (scheme == QLatin1String("wss")) copy.setScheme(QStringLiteral("https"));
    return origin_of(copy);
}

}  // namespace

bool is_service_address(const QUrl& url) {
    const auto app = VELMOR_APP();
    if (!app || !is_secure_address(url)) return false;
    if (same_origin(url, QUrl(QString::fromStdString(app->velmor_url)))) return true;
    // The GraphQL origin counts only while that backend is selected; on REST it must match a token
    // host like any other address.
    if (app->backend == BACKEND_GRAPHQL && same_origin(url, QUrl(QString::fromStdString(app->graphql_url))))
        return true;
    const QString scheme = url.scheme().toLower();
    const bool tls = scheme == QLatin1String("https") || scheme == QLatin1String("wss");
    const std::string origin = http_origin_of(url);
    std::lock_guard lock(g_app_mutex);
    return std::any_of(g_token_hosts.begin(), g_token_hosts.end(), [&](const std::string& entry) {
        // An entry with a scheme must match the whole origin, with ws and http treated alike. A
        // bare host says nothing about the scheme, so the next line demands https or wss for it.
        if (entry.find("://") != std::string::npos) return origin == http_origin_of(QUrl(QString::fromStdString(entry)));
        return tls && host_matches(entry, url.host());
    });
}

std::optional<AddressRefusal> refuse_credentials_to(const QUrl& url) {
    // Checked first, so that an address refused for any connection reports that reason instead of
    // ForeignOrigin.
    if (auto refusal = refuse_connection_to(url)) return refusal;
    if (is_service_address(url)) return std::nullopt;
    const auto app = VELMOR_APP();
    const std::string service = app ? origin_of(QUrl(QString::fromStdString(app->velmor_url))) : std::string();
    return AddressRefusal{HttpError::ForeignOrigin,
                          format("Refused to send the login credentials to {}: it is not the service's address{}",
                                 origin_of(url), service.empty() ? std::string(" (none registered)") : " " + service)};
}

QSslConfiguration ssl_context() {
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    // Set explicitly so that a failed certificate check ends the handshake whatever the default
    // configuration says; only this copy changes.
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return config;
}

void refresh_graphql_token_if_needed(TokenHolder& token) { refresh_token_if_needed(token); }

Headers get_json_header_token(TokenHolder& token) {
    // Called only for its exception when no application is registered.
    registered_app();
    if (use_graphql_backend()) {
        // Must come before token_text() is read, or the header would carry the token from before
        // the refresh.
        refresh_graphql_token_if_needed(token);
        Headers headers = Json::object();
        headers["Content-Type"] = "application/json";
        // The token goes in as it is here, while the REST form below puts "Bearer " in front and
        // announces a form body instead of JSON.
        headers["Authorization"] = token.token_text();
        headers["Accept"] = "application/json";
        return headers;
    }
    Headers headers = Json::object();
    headers["Content-Type"] = "application/x-www-form-urlencoded";
    headers["Authorization"] = "Bearer " + token.token_text();
    headers["Accept"] = "application/json";
    return headers;
}

// Needs no TokenHolder, only a registered application, so it can serve requests made before there
// is a login.
Headers get_json_header() {
    const auto app = registered_app();
    Headers headers = Json::object();
    headers["Content-Type"] = "application/x-www-form-urlencoded";
    headers["Authorization"] = "Basic " + app->app_id + ":" + app->app_secret;
    headers["Accept"] = "application/json";
    return headers;
}

}  // namespace velmor
