#include "service/net/address_rules.h"

#include "core/text.h"

#include <QHostAddress>

namespace velmor {

bool is_secure_address(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    const QString host = url.host().toLower();
    if (host.isEmpty())
        return false;
    if (scheme == QLatin1String("https") || scheme == QLatin1String("wss"))
        return true;
    if (scheme != QLatin1String("http") && scheme != QLatin1String("ws"))
        return false;
    if (host == QLatin1String(LOCAL_HOST_NAME))
        return true;
    const QHostAddress address(host);
    if (!address.isNull())
        return address.isLoopback();
    return host.endsWith(QLatin1String(".local")) || host.endsWith(QLatin1String(".local."));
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
