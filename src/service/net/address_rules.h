#pragma once
// Where the client may send what. One rule for every connection it opens (the request
// transport, BlockingHttp, the live stream and the crash reports): content leaves this machine
// only over TLS. Clear text (http, ws) is for this machine and the ".local" hosts of the local
// network, where a developer's service or a car's logger answers. The login token and the
// application's credentials go further only to the registered service's own origin
// (is_service_address in service/api/registration.h), whatever address an answer names.

#include "service/net/blocking_http.h"

#include <QUrl>
#include <optional>
#include <string>

namespace velmor {

// The loopback host name of the local machine.
inline constexpr const char* LOCAL_HOST_NAME = "localhost";

// True when content may be sent to url: TLS (https, wss) to any host, or clear text (http, ws)
// to a host on this machine (its loopback name, 127.0.0.0/8, ::1) or in the ".local" domain.
// False for any other scheme and for an address without a host.
bool is_secure_address(const QUrl& url);

// "scheme://host:port": scheme and host in lower case, the scheme's default port written out
// (http and ws 80, https and wss 443); "" for an address without a scheme or a host.
std::string origin_of(const QUrl& url);
// True when both addresses have an origin and it is the same.
bool same_origin(const QUrl& a, const QUrl& b);

// Why a request may not go to an address: the kind of failure and its text for the failure
// callback and the log (the text names the host, never the path or the query).
struct AddressRefusal {
    HttpError kind = HttpError::None;
    std::string text;
};

// nullopt when an HTTP request may be sent to url; else InvalidUrl (no http or https address
// with a host) or Insecure (http to a host elsewhere: is_secure_address).
std::optional<AddressRefusal> refuse_request_to(const QUrl& url);

// True when host matches pattern: the same name (case aside), or a pattern "*.domain" and a
// host under that domain (not the domain itself).
bool host_matches(const std::string& pattern, const QString& host);

// True when pattern (a host name, or "*." and a domain) lies on the domain of service's host:
// that host itself, or that domain or a host under it. The domain is the host without its
// first label when that leaves two labels or more, else the host ("live.velmor.example" and
// "*.velmor.example" for "api.velmor.example" or "velmor.example"). An address literal or a
// loopback host matches only itself.
bool on_service_domain(const std::string& pattern, const QUrl& service);

// True for this machine's loopback host name and the loopback addresses (127.0.0.0/8, ::1).
bool is_loopback_host(const QString& host);

// refuse_request_to for a live-stream connection: ws is read as http and wss as https, so the
// refusals and their texts are the request path's.
std::optional<AddressRefusal> refuse_connection_to(const QUrl& url);

}  // namespace velmor
