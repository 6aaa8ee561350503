#pragma once
// The crash-report endpoint of the devservice: POST /api/<project id>/envelope/ as a Sentry
// service takes it. Each accepted envelope is kept, parsed, for tests to inspect.

#include "core/json.h"
#include "devservice/http.h"

#include <QMutex>
#include <optional>

namespace velmor::dev {

// Parses an envelope: a header line of JSON, then items, each an item-header line of JSON
// followed by its payload (exactly "length" bytes when the header gives it, else up to the
// next line break). Gives {"header": {...}, "items": [{"header": {...}, "payload": <JSON, or
// the text when the payload is not JSON>}]}. Raises ValueError on a malformed envelope.
Json parse_envelope(const QByteArray& body);

class CrashEnvelopes {
public:
    // The answer to a request on the crash-report path (405 for another method, 401 without a
    // sentry_key in X-Sentry-Auth, 400 for a malformed envelope, else 200 {"id": event id});
    // nullopt for any other path.
    std::optional<HttpReply> answer(const HttpRequest& request);

    // The accepted envelopes, oldest first: {"project", "auth", "content_type", "header",
    // "items", "raw"} (raw: the body as text). Thread-safe.
    Json received() const;
    void clear();

private:
    mutable QMutex mutex_;
    Json received_ = Json::array();
};

}  // namespace velmor::dev
