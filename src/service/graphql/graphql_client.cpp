/*
 * Sends single GraphQL operations over blocking HTTP and keeps a held login token fresh by the
 * same path. An exchange builds the JSON body and headers, runs the HTTP request, and passes a 2xx
 * body through graphql_answer_data, which yields the "data" object or throws. The refresh is an
 * ordinary exchange whose result is written back to the holder while the holder's refresh mutex is
 * held. The time-out and the clock are process-wide settings shared by all threads, the first an
 * atomic and the second guarded by a mutex.
 */
#include "service/graphql/graphql_client.h"

#include "core/log.h"
#include "core/text.h"
#include "core/time_limits.h"
#include "service/api/registration.h"
#include "service/api/token_holder.h"
#include "service/net/blocking_http.h"

#include <QDateTime>
#include <atomic>
#include <mutex>

namespace velmor {

const char* const REFRESH_TOKEN_MUTATION =
    "mutation RefreshToken($refreshToken: String!) {\n"
    "  refreshToken(refreshToken: $refreshToken, revokeRefreshToken: false) {\n"
    "    success\n"
    "    errors\n"
    "    token { token }\n"
    "    refreshToken { token expiresAt }\n"
    "  }\n"
    "}";

// ---------------------------------------------------------------------------------------------
// GraphQLClientError

std::string GraphQLClientError::text_of(const Json& errors) {
    // Errors that are not a list still give a text: a string is used as it is, anything else is
    // written as compact JSON.
    if (!errors.is_array()) return errors.is_string() ? errors.get<std::string>() : to_compact_json(errors);
    std::string text;
    for (const Json& entry : errors) {
        std::string part;
        // Only an object is searched for "message". The is_object test below comes first in its
        // condition, so the iterator is never dereferenced for another kind of entry.
        const auto message = entry.is_object() ? entry.find("message") : entry.end();
        if (entry.is_object() && message != entry.end() && message->is_string())
            part = message->get<std::string>();
        else if (entry.is_string())
            part = entry.get<std::string>();
        else
            part = to_compact_json(entry);
        // [{"message": "a"}, "b", 7] becomes "a; b; 7".
        if (!text.empty()) text += "; ";
        text += part;
    }
    return text;
}

GraphQLClientError::GraphQLClientError(const std::string& text) : Error(text) {}

// The base class is initialised before errors_, so text_of reads the entries before they are moved
// away. A value that is not a list is wrapped, which keeps errors() a list in every case.
GraphQLClientError::GraphQLClientError(Json errors)
    : Error(text_of(errors)), errors_(errors.is_array() ? std::move(errors) : Json::array({errors})) {}

// ---------------------------------------------------------------------------------------------
// Settings of the client

namespace {

// Atomic because the value may be set while other threads start exchanges. An exchange reads it
// once, so a change reaches only later ones.
std::atomic<int> g_graphql_timeout_ms{scaled_limit_ms(GRAPHQL_TIMEOUT_MS)};

std::mutex g_epoch_clock_mutex;
EpochClock g_epoch_clock;

// The messages of an answer body, for the text of an HTTP error: its "errors" entries when it is
// JSON with some, else its text (cut to 300 characters).
std::string body_messages(const QByteArray& body) {
    try {
        const Json answer = parse_json(body.toStdString());
        if (answer.is_object()) {
            const auto errors = answer.find("errors");
            if (errors != answer.end() && !errors->empty()) return GraphQLClientError::text_of(*errors);
            // Without "errors" entries, the first of these members that holds a string wins, in
            // this order. An object with none of them falls through to the raw text below.
            for (const char* key : {"error_description", "error", "detail", "message"}) {
                const auto it = answer.find(key);
                if (it != answer.end() && it->is_string()) return it->get<std::string>();
            }
        }
    } catch (const std::exception&) {
        // not JSON: the text below
    }
    // Runs of white space and line breaks collapse to single spaces first, so the cut counts
    // visible text and the message stays on one line.
    QString text = QString::fromUtf8(body).simplified();
    if (text.size() > 300) text = text.left(300) + QStringLiteral("...");
    return text.toStdString();
}

}  // namespace

void set_graphql_timeout_ms(int ms) { g_graphql_timeout_ms = ms; }
int graphql_timeout_ms() { return g_graphql_timeout_ms; }

void set_graphql_epoch_clock(EpochClock clock) {
    std::lock_guard lock(g_epoch_clock_mutex);
    g_epoch_clock = std::move(clock);
}

long long graphql_epoch_now() {
    {
        std::lock_guard lock(g_epoch_clock_mutex);
        // The installed clock runs while the mutex is held, so it must not itself call
        // graphql_epoch_now or set_graphql_epoch_clock: the mutex is not recursive.
        if (g_epoch_clock) return g_epoch_clock();
    }
    return QDateTime::currentSecsSinceEpoch();
}

std::string graphql_url() {
    const auto app = VELMOR_APP();
    if (!app) throw GraphQLClientError("Velmor application is not registered");
    return app->graphql_url;
}

// ---------------------------------------------------------------------------------------------
// One blocking exchange

Json execute_sync(const std::string& query, const Json& variables, const std::string& token, const AbortToken& abort) {
    const std::string url = graphql_url();
    Json body = Json::object();
    body["query"] = query;
    // Null variables become {}, so the member is an object even for an operation without
    // variables.
    body["variables"] = variables.is_null() ? Json::object() : variables;

    Headers headers = Json::object();
    headers["Content-Type"] = "application/json";
    headers["Accept"] = "application/json";
    if (!token.empty()) headers["Authorization"] = token;

    HttpRequestSpec spec;
    spec.method = "POST";
    spec.url = QUrl(QString::fromStdString(url));
    spec.body = QByteArray::fromStdString(to_compact_json(body));
    spec.headers = headers;
    spec.timeout_ms = graphql_timeout_ms();
    // The lambda holds its own copy of the abort token rather than a reference to the parameter.
    if (abort) spec.abort_requested = [abort] { return abort->load(); };
    // A token raised beforehand ends the call before any traffic. The throw stands outside the try
    // block, which would otherwise turn it into a GraphQLClientError.
    if (abort_raised(abort)) throw TransferAborted("GraphQL request aborted");
    HttpResult answer;
    try {
        answer = BlockingHttp::request(spec);
    } catch (const std::exception& e) {
        throw GraphQLClientError(format("GraphQL request failed: {}", e.what()));
    }
    // Tested before the general failure so that an abort is not reported as a transport error. An
    // answer that did arrive is still used, even if the abort was raised meanwhile.
    if (!answer.answered() && ended_by_abort(answer, abort)) throw TransferAborted("GraphQL request aborted");
    if (!answer.answered())
        throw GraphQLClientError(format("GraphQL request failed: {} ({})", answer.error_text,
                                        http_error_name(answer.error)));
    // Redirect statuses count as failures too: a 302 ends here just as a 500 does.
    if (answer.status < 200 || answer.status >= 300)
        throw GraphQLClientError(format("GraphQL request failed with HTTP {}: {}", answer.status,
                                        body_messages(answer.body)));

    return graphql_answer_data(answer.body);
}

Json graphql_answer_data(const QByteArray& body) {
    Json parsed;
    try {
        parsed = parse_json(std::string_view(body.constData(), size_t(body.size())));
    } catch (const std::exception& e) {
        throw GraphQLClientError(format("GraphQL answer is not JSON: {}", e.what()));
    }
    if (!parsed.is_object()) throw GraphQLClientError("GraphQL answer is not a JSON object");
    const auto errors = parsed.find("errors");
    // A null or empty "errors" counts as success. With a non-empty one, "data" sent alongside it
    // is discarded.
    if (errors != parsed.end() && !errors->is_null() && !errors->empty()) throw GraphQLClientError(*errors);
    const auto data = parsed.find("data");
    if (data == parsed.end() || data->is_null()) return Json::object();
    return std::move(*data);
}

// ---------------------------------------------------------------------------------------------
// Token refresh

bool token_refresh_due(const VelmorToken& token, long long now) {
    if (!token.refresh_token || token.refresh_token->empty()) return false;
    if (!token.expires_at || *token.expires_at == 0) return false;
    // With expires_at 10000 and the margin of 60, the token is due from 9940 onwards. A missing or
    // zero expiry has already returned false, so such a token is never refreshed.
    return now >= *token.expires_at - TOKEN_REFRESH_MARGIN_SECONDS;
}

namespace {

// A payload member that is a text, or an object holding the text under "token".
std::string token_text_of(const Json& payload, const char* key) {
    const auto it = payload.find(key);
    if (it == payload.end()) return {};
    // Follows the value through a pointer so that both shapes end in the same string test. A
    // missing member or a value that is not a string gives an empty text, which the caller takes
    // as "not sent".
    const Json* value = &*it;
    if (value->is_object()) {
        const auto inner = value->find("token");
        if (inner == value->end()) return {};
        value = &*inner;
    }
    return value->is_string() ? value->get<std::string>() : std::string();
}

}  // namespace

void refresh_token_if_needed(TokenHolder& holder) {
    // First test without the refresh mutex, so calls with a token that is not due skip the lock
    // altogether.
    if (!token_refresh_due(holder.get(), graphql_epoch_now())) return;
    std::lock_guard refresh_lock(holder.refresh_mutex());
    // Another thread may have refreshed the token while this one waited for the lock.
    const VelmorToken current = holder.get();
    if (!token_refresh_due(current, graphql_epoch_now())) return;

    log_info("VelmorGraphQL: refreshing the login token");
    // The dereference relies on token_refresh_due having returned true, which requires a non-empty
    // refresh token. The mutex stays held during this exchange, so other threads wait for its
    // outcome.
    const Json data = execute_sync(REFRESH_TOKEN_MUTATION, Json{{"refreshToken", *current.refresh_token}},
                                   current.token);
    Json payload = Json::object();
    if (const auto it = data.find("refreshToken"); it != data.end() && it->is_object()) payload = *it;

    // An answer without "success" is accepted and judged by its tokens below; only a null or false
    // value is a refusal.
    if (const auto success = payload.find("success");
        success != payload.end() && (success->is_null() || *success == false)) {
        const auto errors = payload.find("errors");
        if (errors != payload.end() && !errors->is_null() && !errors->empty()) throw GraphQLClientError(*errors);
        throw GraphQLClientError("Token refresh failed");
    }

    const std::string access = token_text_of(payload, "token");
    const std::string refresh = token_text_of(payload, "refreshToken");
    // With neither token in the answer the holder is not touched, so the token stays due and the
    // next call asks again.
    if (access.empty() && refresh.empty()) return;
    // Read again after the exchange, so the lifetime counts from the answer and not from the
    // request. With now 10000 the token expires at 24400 and is due again from 24340.
    const long long now = graphql_epoch_now();
    holder.update([&](VelmorToken& token) {
        // The two halves are written independently: an answer with only a refresh token leaves the
        // access token and its expiry as they were.
        if (!access.empty()) {
            token.token = access;
            token.created = now;
            token.expires_at = now + REFRESHED_TOKEN_LIFETIME_SECONDS;
        }
        if (!refresh.empty()) token.refresh_token = refresh;
    });
}

}  // namespace velmor
