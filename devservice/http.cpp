/*
 * Reads url-encoded text into ordered name and value pairs, looks up headers and query fields of a
 * request, and builds replies as plain values that are turned into bytes in one last step. Query
 * and body go through the same decoder and are parsed anew on each call. The JSON replies, errors
 * included, funnel into one builder, so their content type and compact form are set in one place.
 * Nothing is kept between calls.
 */
#include "devservice/http.h"

#include <QByteArrayList>

namespace velmor::dev {

namespace {

QString decode_component(QByteArray piece) {
    // Plus signs go first, so that an escaped %2B still comes out as a plus: "a%2Bb+c" becomes
    // "a+b c".
    piece.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(piece));
}

}  // namespace

FormFields parse_form(const QByteArray& encoded) {
    FormFields fields;
    for (const QByteArray& piece : encoded.split('&')) {
        if (piece.isEmpty())
            continue;
        // The first "=" parts name from value and later ones belong to the value: "a=b=c" gives
        // "a" and "b=c".
        const qsizetype eq = piece.indexOf('=');
        if (eq < 0)
            fields.emplace_back(decode_component(piece), QString());
        else
            fields.emplace_back(decode_component(piece.left(eq)), decode_component(piece.mid(eq + 1)));
    }
    return fields;
}

QByteArray HttpRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// nullopt means the field is absent; a field sent without a value gives an empty string. Names are
// compared case-sensitively here, unlike header names.
std::optional<QString> HttpRequest::query_value(const QString& name) const {
    for (const auto& [key, value] : query_fields()) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

HttpReply HttpReply::json(int status, const Json& body) {
    HttpReply reply;
    reply.status = status;
    reply.content_type = "application/json; charset=utf-8";
    reply.body = QByteArray::fromStdString(to_compact_json(body));
    return reply;
}

HttpReply HttpReply::html(int status, const QByteArray& body) {
    HttpReply reply;
    reply.status = status;
    reply.content_type = "text/html; charset=utf-8";
    reply.body = body;
    return reply;
}

HttpReply HttpReply::redirect(const QString& location) {
    HttpReply reply;
    reply.status = 302;
    reply.headers.emplace_back("Location", location.toUtf8());
    return reply;
}

HttpReply HttpReply::error(int status, const std::string& message) {
    return json(status, Json{{"errors", Json::array({Json{{"message", message}}})}});
}

HttpReply HttpReply::field_errors(const Json& errors) {
    return json(422, Json{{"errors", errors}});
}

QByteArray HttpReply::serialize(bool close_connection) const {
    QByteArray out;
    out.reserve(body.size() + 256);
    out += "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason_phrase(status) + "\r\n";
    if (!content_type.isEmpty())
        out += "Content-Type: " + content_type + "\r\n";
    bool have_length = false;
    for (const auto& [key, value] : headers) {
        out += key + ": " + value + "\r\n";
        // Noted in whatever case it is spelled, so that a length the reply already carries is not
        // followed by a second one.
        have_length = have_length || key.compare("Content-Length", Qt::CaseInsensitive) == 0;
    }
    if (!have_length)
        out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    if (close_connection)
        out += "Connection: close\r\n";
    out += "\r\n";
    out += body;
    return out;
}

const char* reason_phrase(int status) {
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: break;
    }
    // Codes without a phrase of their own fall back to their class, so 418 reads "Client Error";
    // one below 200 ends at "Server Error".
    if (status >= 200 && status < 300) return "OK";
    if (status >= 300 && status < 400) return "Redirect";
    if (status >= 400 && status < 500) return "Client Error";
    return "Server Error";
}

}  // namespace velmor::dev
