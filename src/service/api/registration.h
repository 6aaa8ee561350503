#pragma once
// The registered client application (the one piece of process-wide service state), the choice
// of backend made once per run, the service's status probe and the header builders of every
// request.

#include "service/api/types/records.h"
#include "service/net/address_rules.h"
#include "service/net/blocking_http.h"

#include <QSslConfiguration>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmor {

class TokenHolder;

inline constexpr const char* BACKEND_REST = "rest";
inline constexpr const char* BACKEND_GRAPHQL = "graphql";
inline constexpr const char* BACKEND_AUTO = "auto";
inline constexpr const char* SITE_STATUS_LIVE = "live";
// How long the status probe waits for status.json, times the build's factor (core/time_limits.h).
inline constexpr int SITE_STATUS_TIMEOUT_SECONDS = 2;

// The registered application; null before registration and after unregistering. Written once
// at start-up, read from any thread.
std::shared_ptr<const VelmorApplication> VELMOR_APP();

// Resolves the backend (a requested "rest" or "graphql" as it is; "auto" with no address:
// "rest"; "auto" otherwise: the status probe decides), builds the registered application and
// logs the choice. Blocks the calling thread during the probe (at most 2 s per network step).
void register_velmor_application(const std::string& app_id, const std::string& app_secret,
                                 const std::optional<std::string>& velmor_url = std::nullopt,
                                 const std::string& backend = BACKEND_AUTO,
                                 const std::optional<std::string>& graphql_url = std::nullopt);
void unregister_velmor_application();

// True exactly when an application is registered and its backend is "graphql".
bool use_graphql_backend();

// The backend registration stores for a request: anything but "auto" unchanged; "auto" from the
// probe of velmor_url, or "rest" without an address.
std::string resolve_backend(const std::string& requested, const std::optional<std::string>& velmor_url);

// The address of the service's status answer: velmor_url without trailing "/", then "/", with
// "status.json" resolved against it.
QUrl site_status_url(const std::string& velmor_url);
// The status answer of the service: a JSON value when GET status.json answered 200 with an
// application/json content type and a body that parses; nullopt on any failure.
std::optional<Json> get_site_status(const std::string& velmor_url);
// True when the status is an object with "service" "velmor-api" and "status" "live".
bool is_graphql_site_live(const std::string& velmor_url);

// The hosts besides the service's own origins that the deployment names for the login token:
// its live-stream hosts and the channel normaliser, each on the service's domain (the
// deployment reader checks them). An entry is a host name or "*." and a domain, reached over
// TLS only, or an address ("ws://127.0.0.1:9090") whose origin is accepted as it is (a
// developer's service on this machine). Kept for the run; an empty list forgets them.
void set_deployment_token_hosts(std::vector<std::string> hosts);

// True when url is one of the service's addresses, the only ones the login token and the
// application's credentials are sent to: a secure address (is_secure_address) at the
// registered service's own origin (that of velmor_url, or of graphql_url on the GraphQL
// backend), or one the deployment names (set_deployment_token_hosts; ws and http, wss and
// https alike). False before registration.
bool is_service_address(const QUrl& url);
// The one credential rule: nullopt when a request or live-stream connection carrying the
// login token or the application's credentials may go to url; else ForeignOrigin (or what
// refuse_connection_to says), with a text that names both origins.
std::optional<AddressRefusal> refuse_credentials_to(const QUrl& url);

// The TLS settings of the service client: server certificates verified against the CA bundle.
QSslConfiguration ssl_context();

// Headers of a request made with the login token. REST: form content type, "Bearer <token>";
// GraphQL: the token refreshed first when it is about to expire, JSON content type, the bare
// token. Raises VelmorApplicationNotRegistered before registration.
Headers get_json_header_token(TokenHolder& token);
// Headers of the login request: form content type and "Basic <app_id>:<app_secret>" as plain
// text. Raises VelmorApplicationNotRegistered before registration.
Headers get_json_header();

// Refreshes the held token in place when it carries a refresh token and expires within 60 s
// (refresh_token_if_needed of the GraphQL client; GraphQLClientError when the refresh fails).
void refresh_graphql_token_if_needed(TokenHolder& token);

}  // namespace velmor
