/*
 * Masks secret values in form bodies, addresses and JSON for logging; loggable_request combines
 * these helpers, and redact_url leaves the query to redact_form.
 */
#include "service/api/redact.h"

#include "core/log.h"

#include <QByteArray>

namespace velmor {

namespace {

std::string form_decode(std::string_view text) {
    QByteArray bytes = QByteArray(text.data(), static_cast<qsizetype>(text.size()));
    // Pluses become spaces before percent-decoding; the other way round, the plus decoded from
    // "%2B" would be lost too. "a%2Bb+c" gives "a+b c".
    bytes.replace('+', ' ');
    return QByteArray::fromPercentEncoding(bytes).toStdString();
}

}  // namespace

std::string redact_form(std::string_view encoded) {
    std::string out;
    out.reserve(encoded.size());
    size_t pos = 0;
    while (pos <= encoded.size()) {
        size_t end = encoded.find('&', pos);
        if (end == std::string_view::npos) end = encoded.size();
        const std::string_view field = encoded.substr(pos, end - pos);
        const size_t equals = field.find('=');
        const std::string_view name = field.substr(0, equals);
        // The decoded name serves the test only; the name is written back as it came. A field
        // without "=" has no value to mask and is copied whole.
        if (equals != std::string_view::npos && is_secret_key(form_decode(name))) {
            out.append(name);
            out.append("=***");
        } else {
            out.append(field);
        }
        if (end == encoded.size()) break;
        out.push_back('&');
        pos = end + 1;
    }
    return out;
}

std::string redact_url(std::string_view url) {
    const size_t question = url.find('?');
    if (question == std::string_view::npos) return std::string(url);
    const size_t hash = url.find('#', question);
    // For "p?access_token=x#f" the question mark is at 1 and the hash at 16, so 14 characters are
    // redacted, giving "p?access_token=***#f".
    const std::string_view query =
        url.substr(question + 1, hash == std::string_view::npos ? std::string_view::npos : hash - question - 1);
    std::string out(url.substr(0, question + 1));
    out += redact_form(query);
    if (hash != std::string_view::npos) out.append(url.substr(hash));
    return out;
}

std::string loggable_text(const Json& value) {
    const Json masked = redact_json(value, true);
    // A string is returned bare, since serialising it would add JSON quotes.
    return masked.is_string() ? masked.get<std::string>() : to_compact_json(masked);
}

Json loggable_request(const Request& request) {
    Json out = Json::object();
    out["method"] = request.method();
    out["url"] = redact_url(request.url());
    out["headers"] = redact_json(request.request_headers());
    out["body"] = redact_form(request.body().toStdString());
    return out;
}

}  // namespace velmor
