/*
 * Takes in crash reports over HTTP and keeps them parsed. answer() claims a request by its path,
 * tests method and authentication, hands the body to parse_envelope() and stores the result beside
 * the raw text. A malformed body surfaces as a ValueError in the parser and leaves answer() as a
 * 400, so nothing of it is stored. The stored array is shared with received() and clear(), and one
 * mutex guards it.
 */
#include "devservice/crash_envelopes.h"

#include "core/errors.h"

#include <QMutexLocker>
#include <QRegularExpression>

namespace velmor::dev {

namespace {

// Both kinds of header line come through here; what tells them apart in the message, as in
// "Malformed envelope: item header: not an object".
Json parse_header_line(const QByteArray& line, const char* what) {
    try {
        Json value = parse_json(line.toStdString());
        if (!value.is_object()) throw ValueError("not an object");
        return value;
    } catch (const ValueError& e) {
        throw ValueError(std::string("Malformed envelope: ") + what + ": " + e.what());
    }
}

}  // namespace

Json parse_envelope(const QByteArray& body) {
    qsizetype pos = body.indexOf('\n');
    if (pos < 0) pos = body.size();
    Json envelope{{"header", parse_header_line(body.left(pos), "envelope header")}, {"items", Json::array()}};
    pos += 1;
    while (pos < body.size()) {
        qsizetype end = body.indexOf('\n', pos);
        if (end < 0) end = body.size();
        const QByteArray header_line = body.mid(pos, end - pos);
        pos = end + 1;
        if (header_line.trimmed().isEmpty()) continue;  // a trailing line break
        Json header = parse_header_line(header_line, "item header");
        QByteArray payload;
        // A stated length lets a payload hold line breaks: with {"length":3} the bytes a, line
        // break, b are one payload, while without a length the payload would end after a.
        if (header.contains("length")) {
            if (!header["length"].is_number_integer() || header["length"].get<long long>() < 0) throw ValueError("Malformed envelope: bad item length");
            const auto length = header["length"].get<qsizetype>();
            if (pos + length > body.size()) throw ValueError("Malformed envelope: item shorter than its length");
            payload = body.mid(pos, length);
            pos += length;
            // The line break after a counted payload is optional and not part of its length.
            if (pos < body.size() && body.at(pos) == '\n') ++pos;
        } else {
            qsizetype stop = body.indexOf('\n', pos);
            if (stop < 0) stop = body.size();
            payload = body.mid(pos, stop - pos);
            pos = stop + 1;
        }
        Json parsed;
        try {
            parsed = parse_json(payload.toStdString());
        } catch (const ValueError&) {
            parsed = payload.toStdString();
        }
        envelope["items"].push_back(Json{{"header", std::move(header)}, {"payload", std::move(parsed)}});
    }
    return envelope;
}

std::optional<HttpReply> CrashEnvelopes::answer(const HttpRequest& request) {
    static const QRegularExpression path_re(QStringLiteral("^/api/([0-9]+)/envelope/?$"));
    const QRegularExpressionMatch match = path_re.match(request.path);
    if (!match.hasMatch()) return std::nullopt;
    if (request.method != QLatin1String("POST")) return HttpReply::error(405, "Method not allowed");
    const QByteArray auth = request.header("X-Sentry-Auth");
    if (!auth.startsWith("Sentry ") || !auth.contains("sentry_key="))
        return HttpReply::error(401, "Missing crash-report authentication");
    Json envelope;
    try {
        envelope = parse_envelope(request.body);
    } catch (const ValueError& e) {
        return HttpReply::error(400, e.what());
    }
    // A header without event_id is still accepted and is answered with an empty id.
    const std::string id = envelope["header"].value("event_id", std::string());
    Json record{{"project", match.captured(1).toStdString()},
                {"auth", auth.toStdString()},
                {"content_type", request.header("Content-Type").toStdString()},
                {"header", envelope["header"]},
                {"items", envelope["items"]},
                {"raw", QString::fromUtf8(request.body).toStdString()}};
    // Parsing is done by now, so the lock covers just the append.
    QMutexLocker lock(&mutex_);
    received_.push_back(std::move(record));
    return HttpReply::json(200, Json{{"id", id}});
}

Json CrashEnvelopes::received() const {
    QMutexLocker lock(&mutex_);
    return received_;
}

void CrashEnvelopes::clear() {
    QMutexLocker lock(&mutex_);
    received_ = Json::array();
}

}  // namespace velmor::dev
