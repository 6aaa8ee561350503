#pragma once
// The HTTP exchange of the devservice in plain values: a request as received, a reply as it will
// be written to the socket, and the form encoding both sides of the service use.

#include "core/json.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmor::dev {

using FormFields = std::vector<std::pair<QString, QString>>;

// Decodes an application/x-www-form-urlencoded text ("a=1&b%5Bc%5D=x+y"): "+" is a space,
// %XX a byte of UTF-8. Fields keep their order; repeated names stay repeated; a field without
// "=" has the empty value; empty pieces ("a=1&&b=2") are skipped.
FormFields parse_form(const QByteArray& encoded);

struct HttpRequest {
    QString method;  // "GET", "POST", ...
    QString path;    // decoded path, "/api/v1/events/3"
    QByteArray query;  // the query as it arrived, without "?" (empty when none)
    std::vector<std::pair<QByteArray, QByteArray>> headers;  // as received
    QByteArray body;

    // The first header of that name (case-insensitive); empty when absent.
    QByteArray header(const QByteArray& name) const;
    FormFields query_fields() const { return parse_form(query); }
    FormFields form() const { return parse_form(body); }
    // The first query field of that name.
    std::optional<QString> query_value(const QString& name) const;
};

struct HttpReply {
    int status = 200;
    QByteArray content_type;  // empty: no Content-Type header
    QByteArray body;
    std::vector<std::pair<QByteArray, QByteArray>> headers;  // further headers

    static HttpReply json(int status, const Json& body);
    static HttpReply html(int status, const QByteArray& body);
    // 302 Found with a Location header and no body.
    static HttpReply redirect(const QString& location);
    // {"errors": [{"message": message}]}: the error form the client turns into a line of text.
    static HttpReply error(int status, const std::string& message);
    // {"errors": {"field": ["message"], ...}}: a rejected form.
    static HttpReply field_errors(const Json& errors);

    // The bytes of the answer on the wire (HTTP/1.1; Content-Length is the body's length
    // unless headers already hold one, as the answer to a HEAD request does).
    QByteArray serialize(bool close_connection) const;
};

const char* reason_phrase(int status);

}  // namespace velmor::dev
