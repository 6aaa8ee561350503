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

// refuse_request_to for a live-stream connection: ws is read as http and wss as https, so the
// refusals and their texts are the request path's.
std::optional<AddressRefusal> refuse_connection_to(const QUrl& url);

}  // namespace velmor
