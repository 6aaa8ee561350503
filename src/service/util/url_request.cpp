/*
 * Fetches an address on the calling thread and hands back its decoded content. Both entry points
 * go through fetch_url_content, which picks between the installed executor (velmor scheme while
 * the GraphQL backend is in use) and HTTP, where get_following_redirects walks the redirects and
 * decode_answer picks the result type by media type. A failure leaves as FetchError naming the
 * address the caller gave, not the hop that failed. The executor is shared between threads and
 * guarded by its lock.
 */
#include "service/util/url_request.h"

#include "core/text.h"
#include "service/api/registration.h"
#include "service/net/address_rules.h"
#include "service/net/blocking_http.h"

#include <QUrl>
#include <mutex>

namespace velmor {

namespace {

constexpr int URL_REQUEST_MAX_REDIRECTS = 30;

std::mutex g_compat_executor_lock;
CompatSyncExecutor g_compat_executor;

// Returns a copy, so the lock is free again before the executor runs; a long exchange then holds
// up neither other fetches nor a replacement of the executor.
CompatSyncExecutor compat_executor() {
    std::lock_guard lock(g_compat_executor_lock);
    return g_compat_executor;
}

[[noreturn]] void fetch_failed(const std::string& url, const std::string& cause) {
    throw FetchError(format("Error fetching URL {}: {}", url, cause));
}

// The request headers without the ones named (compared ignoring case).
Headers headers_without(const Json& headers, std::initializer_list<const char*> names) {
    Headers out = Json::object();
    // Null headers, the default of both entry points, become an empty object here.
    if (!headers.is_object()) return out;
    for (const auto& [name, value] : headers.items()) {
        bool drop = false;
        for (const char* n : names) drop = drop || QString::fromStdString(name).compare(QLatin1String(n), Qt::CaseInsensitive) == 0;
        if (!drop) out[name] = value;
    }
    return out;
}

// 300 and 304 are not in the set, so such an answer goes back to the caller like a final one.
bool is_redirect_status(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

HttpResult get_following_redirects(const std::string& url, const Json& headers, int timeout_ms,
                                   const std::optional<QString>& ca_file, const AbortToken& abort) {
    HttpRequestSpec spec;
    spec.url = QUrl(QString::fromStdString(url));
    spec.headers = headers_without(headers, {"Accept-Encoding"});
    spec.timeout_ms = timeout_ms;
    spec.ca_file = ca_file.value_or(QString());
    if (abort) spec.abort_requested = [abort] { return abort->load(); };
    for (int hop = 0;; ++hop) {
        // Checked before every hop, so an abort raised between two requests stops the chain before
        // the next one is sent.
        if (abort_raised(abort)) fetch_failed(url, FETCH_ABORTED);
        HttpResult result = BlockingHttp::request(spec);
        if (!result.answered()) fetch_failed(url, ended_by_abort(result, abort) ? FETCH_ABORTED : result.error_text);
        const auto location = result.header("location");
        if (!is_redirect_status(result.status) || !location) return result;
        // hop counts the redirects already followed: requests run for hop 0 to 30, and a redirect
        // in the answer to the 31st request fails.
        if (hop == URL_REQUEST_MAX_REDIRECTS) fetch_failed(url, "too many redirects");
        // Location may be relative, so it is resolved against the address of the current hop: "/b"
        // keeps that hop's scheme and host.
        const QUrl next = spec.url.resolved(QUrl(QString::fromStdString(*location)));
        if (spec.url.scheme() == QLatin1String("https") && next.scheme() != QLatin1String("https"))
            fetch_failed(url, format("refused a redirect from https to {}", next.toString()));
        // The reduced headers replace the old ones, so the credentials stay dropped for later
        // hops, even one that returns to the first origin.
        if (!same_origin(spec.url, next)) spec.headers = headers_without(spec.headers, {"Authorization", "Cookie"});
        spec.url = next;
    }
}

UrlContent decode_answer(const std::string& url, const HttpResult& result) {
    std::string media;
    // "application/json; charset=utf-8" gives "application/json"; without a semicolon find returns
    // npos and substr keeps the whole value.
    if (const auto type = result.header("content-type")) media = type->substr(0, type->find(';'));
    const std::string_view body(result.body.constData(), static_cast<size_t>(result.body.size()));
    if (media == "application/x-json-stream") {
        try {
            return split_json_lines(result.body);
        } catch (const ValueError& e) {
            fetch_failed(url, e.what());
        }
    }
    if (media == "application/json") {
        // Checked ahead of parsing because text that does not parse is put unchanged into a JSON
        // string below, and that has to be UTF-8.
        if (!QByteArrayView(result.body).isValidUtf8()) fetch_failed(url, "the answer is not UTF-8 text");
        try {
            return parse_json(body);
        } catch (const ValueError&) {
            return Json(std::string(body));
        }
    }
    return result.body;
}

}  // namespace

void set_compat_sync_executor(CompatSyncExecutor executor) {
    std::lock_guard lock(g_compat_executor_lock);
    g_compat_executor = std::move(executor);
}

namespace {

// The fetch of both entry points: the GraphQL form's lap container comes back as it is.
LapUrlContent fetch_url_content(const std::string& url, const Json& headers, double timeout,
                                const std::optional<QString>& ca_file, const AbortToken& abort, bool as_lines) {
    const QUrl address(QString::fromStdString(url));
    if (address.scheme() == QLatin1String("velmor") && use_graphql_backend()) {
        const std::optional<std::string> token = header_value(headers, "Authorization");
        const CompatSyncExecutor executor = compat_executor();
        if (!executor) fetch_failed(url, "the GraphQL layer is not available");
        if (abort_raised(abort)) fetch_failed(url, FETCH_ABORTED);
        try {
            CompatSyncContent content = executor(url, token, abort);
            if (auto* lap = std::get_if<McapLap>(&content)) {
                if (!as_lines) return std::move(*lap);
                // A lap without data gives an empty list of lines, and its view is not converted.
                return lap->has_data ? mcap_to_legacy_lap_stream(lap->view()) : JsonLines();
            }
            if (auto* lines = std::get_if<JsonLines>(&content)) return std::move(*lines);
            return std::move(std::get<Json>(content));
        } catch (const TransferAborted&) {
            fetch_failed(url, FETCH_ABORTED);
        } catch (const std::exception& e) {
            fetch_failed(url, e.what());
        }
    }
    // Seconds become whole milliseconds with the rest cut off: 2.5 gives 2500. A zero or negative
    // timeout is passed on as 0.
    const int timeout_ms = timeout > 0 ? static_cast<int>(timeout * 1000.0) : 0;
    HttpResult result;
    try {
        result = get_following_redirects(url, headers, timeout_ms, ca_file, abort);
    } catch (const FetchError&) {
        // Already carries the full message; the handler below would put "Error fetching URL" in
        // front of it a second time.
        throw;
    } catch (const std::exception& e) {
        fetch_failed(url, e.what());
    }
    // Tested before decoding, so the body of an error answer is never parsed or returned as
    // content.
    if (result.status >= 400 && result.status <= 599) fetch_failed(url, format("HTTP status {}", result.status));
    // UrlContent and LapUrlContent are different variants, so the held value is moved from the one
    // into the other.
    return std::visit([](auto&& v) -> LapUrlContent { return std::move(v); }, decode_answer(url, result));
}

}  // namespace

UrlContent synchronous_url_request(const std::string& url, const Json& headers, double timeout,
                                   const std::optional<QString>& ca_file, const AbortToken& abort) {
    // With as_lines true a lap container has become lines by now, so only three alternatives can
    // occur and the last get cannot fail.
    LapUrlContent content = fetch_url_content(url, headers, timeout, ca_file, abort, true);
    if (auto* json = std::get_if<Json>(&content)) return std::move(*json);
    if (auto* lines = std::get_if<JsonLines>(&content)) return std::move(*lines);
    return std::move(std::get<QByteArray>(content));
}

LapUrlContent synchronous_lap_request(const std::string& url, const Json& headers, double timeout,
                                      const std::optional<QString>& ca_file, const AbortToken& abort) {
    return fetch_url_content(url, headers, timeout, ca_file, abort, false);
}

}  // namespace velmor
