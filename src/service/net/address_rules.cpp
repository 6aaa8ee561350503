/*
 * Judges from the parsed address alone, without a name lookup, whether the client may send to it,
 * and reduces addresses to origins that can be compared as text. refuse_request_to checks the form
 * of an address first and then asks is_secure_address, which turns to is_loopback_host for clear
 * text; refuse_connection_to maps the WebSocket schemes to HTTP and takes the same path. The
 * functions keep no state, so they may be called in any order.
 */
#include "service/net/address_rules.h"

#include "core/text.h"

#include <QHostAddress>

namespace velmor {

bool is_loopback_host(const QString& name) {
    const QString host = name.toLower();
    if (host == QLatin1String(LOCAL_HOST_NAME))
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool is_secure_address(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    const QString host = url.host().toLower();
    if (host.isEmpty())
        return false;
    if (scheme == QLatin1String("https") || scheme == QLatin1String("wss"))
        return true;
    if (scheme != QLatin1String("http") && scheme != QLatin1String("ws"))
        return false;
    if (is_loopback_host(host))
        return true;
    if (!QHostAddress(host).isNull())
        return false;
    return host.endsWith(QLatin1String(".local")) || host.endsWith(QLatin1String(".local."));
}

bool host_matches(const std::string& pattern_text, const QString& host_text) {
    const QString pattern = QString::fromStdString(pattern_text).toLower();
    const QString host = host_text.toLower();
    if (host.isEmpty() || pattern.isEmpty())
        return false;
    // The dot stays in the compared suffix: "*.a.example" matches "x.a.example" but not
    // "xa.example". The size test demands something before that dot.
    if (pattern.startsWith(QLatin1String("*.")))
        return host.endsWith(pattern.mid(1)) && host.size() > pattern.size() - 1;
    return host == pattern;
}

bool on_service_domain(const std::string& pattern_text, const QUrl& service) {
    const QString pattern = QString::fromStdString(pattern_text).toLower();
    const QString host = service.host().toLower();
    if (host.isEmpty() || pattern.isEmpty())
        return false;
    if (pattern == host)
        return true;
    if (is_loopback_host(host) || !QHostAddress(host).isNull())
        return false;
    // "api.velmor.example" shares "velmor.example"; "velmor.example" is its own domain.
    const qsizetype dot = host.indexOf(QLatin1Char('.'));
    const QString domain = dot >= 0 && host.indexOf(QLatin1Char('.'), dot + 1) >= 0 ? host.mid(dot + 1) : host;
    const QString name = pattern.startsWith(QLatin1String("*.")) ? pattern.mid(2) : pattern;
    // The dot in front of domain keeps "notvelmor.example" from passing as a host under
    // "velmor.example".
    return name == domain || name.endsWith(QLatin1Char('.') + domain);
}

std::string origin_of(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    const QString host = url.host().toLower();
    if (scheme.isEmpty() || host.isEmpty())
        return {};
    int default_port = -1;
    if (scheme == QLatin1String("http") || scheme == QLatin1String("ws"))
        default_port = 80;
    else if (scheme == QLatin1String("https") || scheme == QLatin1String("wss"))
        default_port = 443;
    const int port = url.port(default_port);
    // An IPv6 address keeps its brackets, so that the port stays apart from it.
    const QString host_part = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return format("{}://{}:{}", scheme, host_part, port);
}

bool same_origin(const QUrl& a, const QUrl& b) {
    const std::string origin = origin_of(a);
    // Without the empty test, two addresses that have no origin would count as the same one.
    return !origin.empty() && origin == origin_of(b);
}

std::optional<AddressRefusal> refuse_request_to(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.isRelative() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return AddressRefusal{HttpError::InvalidUrl,
                              format("Cannot request the address \"{}\"",
                                     url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery))};
    if (!is_secure_address(url))
        return AddressRefusal{HttpError::Insecure,
                              format("Refused to send a request in clear text to {}: the address must use "
                                     "https (http only to this machine or a .local host)",
                                     url.host())};
    return std::nullopt;
}

std::optional<AddressRefusal> refuse_connection_to(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("ws") && scheme != QLatin1String("wss")) return refuse_request_to(url);
    QUrl as_http = url;
    as_http.setScheme(scheme == QLatin1String("ws") ? QStringLiteral("http") : QStringLiteral("https"));
    return refuse_request_to(as_http);
}

}  // namespace velmor
