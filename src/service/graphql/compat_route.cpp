#include "service/graphql/compat_route.h"

#include "core/errors.h"
#include "core/text.h"
#include "service/graphql/compat_mappers.h"
#include "service/graphql/compat_operations.h"
#include "service/graphql/graphql_client.h"
#include "service/graphql/native_auth.h"

#include <QUrlQuery>
#include <cctype>
#include <set>

namespace velmor {

namespace {

const Json& route_null() {
    static const Json null_value;
    return null_value;
}

bool ends_with_text(const std::string& text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The query string of an address, form-decoded, first value of each key.
Json route_query_params(const std::string& address) {
    Json out = Json::object();
    const auto question = address.find('?');
    if (question == std::string::npos) return out;
    std::string query = address.substr(question + 1);
    if (const auto hash = query.find('#'); hash != std::string::npos) query.resize(hash);
    // "+" is a space in a form; QUrlQuery keeps it as it is.
    for (char& c : query)
        if (c == '+') c = ' ';
    const QUrlQuery parsed(QString::fromStdString(query));
    for (const auto& [key, value] : parsed.queryItems(QUrl::FullyDecoded)) {
        const std::string name = key.toStdString();
        if (!out.contains(name)) out[name] = value.toStdString();
    }
    return out;
}

Json route_request_body(const Json& body) {
    if (body.is_null()) return Json::object();
    if (body.is_object()) return body;
    if (!body.is_array()) throw ValueError(format("Form fields must be an object or a list of pairs: {}", to_compact_json(body)));
    Json out = Json::object();
    std::set<std::string> repeated;
    for (const Json& pair : body) {
        if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string())
            throw ValueError(format("Form field is not a [name, value] pair: {}", to_compact_json(pair)));
        const std::string name = pair[0].get<std::string>();
        if (!out.contains(name)) {
            out[name] = pair[1];
        } else {
            // A repeated name collects its values into a list, in order.
            Json& existing = out[name];
            if (repeated.insert(name).second) existing = Json::array({existing});
            existing.push_back(pair[1]);
        }
    }
    return out;
}

// ---- Rules -------------------------------------------------------------------------------------

CompatRule login_rule() {
    return {"1",
            [](const CompatRequest& r) { return r.method == "POST" && ends_with_text(r.address, "/oauth/token"); },
            [](const CompatRequest& r) {
                const Json& username = r.field("username");
                std::optional<std::string> subject;
                if (username.is_string()) subject = username.get<std::string>();
                const std::optional<std::string> attestation = _make_native_auth_token(subject);
                CompatRoute route;
                route.query = compat_ops::TOKEN_AUTH;
                route.variables = Json{{"email", username},
                                       {"password", r.field("password")},
                                       {"turnstileToken", attestation ? Json(*attestation) : Json(nullptr)}};
                route.mapper = [](const Json& data) { return _token_answer_to_legacy(data, graphql_epoch_now()); };
                return route;
            }};
}

CompatRule account_rule() {
    return {"2", [](const CompatRequest& r) { return r.method == "GET" && r.collection() == "account"; },
            [](const CompatRequest&) {
                CompatRoute route;
                route.query = compat_ops::ACCOUNT_ME;
                route.mapper = [](const Json& data) { return Json{{"account", _account_to_legacy(data)}}; };
                return route;
            }};
}

// The signed-in user (velmor://users/me, or the users collection without an id). The same rule
// answers a user by slug or by id once the public user mapping exists; the lists below a user
// (presets, follows, events, venues) are rules of their own ahead of this one.
CompatRule user_rule() {
    return {"7",
            [](const CompatRequest& r) {
                return r.method == "GET" && r.collection() == "users" && !r.has_child() &&
                       (!r.has_id() || r.id_is("me"));
            },
            [](const CompatRequest&) {
                CompatRoute route;
                route.query = compat_ops::USER_ME;
                route.mapper = [](const Json& data) {
                    return Json{{"user", _user_to_legacy(compat_member(data, "userMe"), std::string("me"))}};
                };
                return route;
            }};
}

}  // namespace

const Json& CompatRequest::field(const char* name) const {
    const auto it = body.find(name);
    return it == body.end() ? route_null() : *it;
}

const Json& CompatRequest::param(const char* name) const {
    const auto it = params.find(name);
    return it == params.end() ? route_null() : *it;
}

const std::vector<CompatRule>& compat_rules() {
    static const std::vector<CompatRule> rules = {
        login_rule(),
        account_rule(),
        user_rule(),
    };
    return rules;
}

CompatRequest compat_request(const std::string& endpoint, const std::string& method, const Json& body,
                             const Json& params) {
    CompatRequest request;
    request.address = endpoint;
    request.method = method;
    for (char& c : request.method) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    request.uri = parse_uri(endpoint);
    request.params = route_query_params(endpoint);
    if (params.is_object())
        for (const auto& [key, value] : params.items()) request.params[key] = value;
    request.body = route_request_body(body);
    return request;
}

std::optional<CompatRoute> route(const std::string& endpoint, const std::string& method, const Json& body,
                                 const Json& params) {
    const CompatRequest request = compat_request(endpoint, method, body, params);
    for (const CompatRule& rule : compat_rules()) {
        if (rule.matches(request)) return rule.build(request);
    }
    return std::nullopt;
}

std::string no_route_text(const std::string& method, const std::string& endpoint) {
    return format("No GraphQL compatibility route for {} {}", method, endpoint);
}

}  // namespace velmor
