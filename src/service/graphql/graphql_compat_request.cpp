/*
 * Turns a REST-style request into the GraphQL operation chosen by route() and turns the answer
 * back into the form the REST caller expects. The asynchronous path builds a JSON or multipart
 * body, wraps the caller's handlers and gives the request to the transport; graphql_handle_success
 * then sorts the answer into failure, redirect or success. The blocking path sends the same kind
 * of route through execute_sync and throws where the other calls a handler. Both check in the same
 * order: a route must exist, no field may be dropped, the answer must hold no operation errors,
 * and only then does a mapper run.
 */
#include "service/graphql/graphql_compat_request.h"

#include "core/errors.h"
#include "core/log.h"
#include "core/text.h"
#include "core/threading.h"
#include "service/graphql/graphql_client.h"
#include "service/util/url_request.h"

#include <QCoreApplication>

#include <QUuid>

namespace velmor {

// The HTTP method is POST whatever REST method the caller named; that method only serves to pick
// the route.
GraphQLCompatRequest::GraphQLCompatRequest(std::string compat_endpoint, CompatRoute route, std::string url,
                                           QByteArray body, Headers headers)
    : Request(std::move(url), "POST", std::move(body), std::move(headers)),
      compat_endpoint_(std::move(compat_endpoint)),
      route_(std::move(route)) {}

// ---------------------------------------------------------------------------------------------
// Operation errors and the multipart body

std::optional<Json> _operation_errors(const Json& data) {
    if (!data.is_object()) return std::nullopt;
    for (const auto& [name, payload] : data.items()) {
        if (!payload.is_object()) continue;
        const auto ok = payload.find("ok");
        // Only a boolean false is a refusal; a missing or null "ok" is not. A non-empty "errors"
        // list counts even beside "ok": true.
        const bool refused = ok != payload.end() && ok->is_boolean() && !ok->get<bool>();
        const auto errors = payload.find("errors");
        const bool has_errors = errors != payload.end() && errors->is_array() && !errors->empty();
        // The list is preferred to the generic message because it says more. The loop stops at the
        // first failing member, so errors of later members are not reported.
        if (has_errors) return *errors;
        if (refused) return Json::array({Json{{"message", name + " failed"}}});
    }
    return std::nullopt;
}

std::string multipart_file_name(const std::string& name) {
    std::string out;
    out.reserve(name.size());
    // For example, a"b.png becomes a%22b.png. Other bytes pass unchanged, including "%" itself, so
    // the result cannot be decoded unambiguously.
    for (const char c : name) {
        switch (c) {
            case '"': out += "%22"; break;
            case '\r': out += "%0D"; break;
            case '\n': out += "%0A"; break;
            default: out += c;
        }
    }
    return out;
}

MultipartBody _multipart_graphql_body(const std::string& query, const Json& variables,
                                      const std::vector<std::pair<std::string, CompatUpload>>& files,
                                      const std::string& boundary_suffix) {
    MultipartBody body;
    // The Id128 form is 32 hex digits without braces or dashes. A given suffix makes the body
    // reproducible byte for byte.
    const std::string suffix =
        boundary_suffix.empty() ? QUuid::createUuid().toString(QUuid::Id128).toStdString() : boundary_suffix;
    body.boundary = "----VelmorGraphQLBoundary" + suffix;
    body.content_type = "multipart/form-data; boundary=" + body.boundary;

    Json operation_variables = variables.is_object() ? variables : Json::object();
    Json map = Json::object();
    for (std::size_t i = 0; i < files.size(); ++i) {
        // Each upload variable is sent as null and the map tells the server which part fills it:
        // file 0 for the variable "image" gives "0": ["variables.image"]. A value already present
        // under that name is overwritten.
        operation_variables[files[i].first] = nullptr;
        map[std::to_string(i)] = Json::array({"variables." + files[i].first});
    }
    const Json operations = Json{{"query", query}, {"variables", operation_variables}};

    QByteArray& out = body.bytes;
    // Each part opens with two dashes before the boundary named in the content type; the closing
    // line at the end carries two more after it.
    const QByteArray boundary_line = QByteArray("--") + QByteArray::fromStdString(body.boundary) + "\r\n";
    auto json_part = [&](const char* name, const Json& value) {
        out += boundary_line;
        out += QByteArray("Content-Disposition: form-data; name=\"") + name + "\"\r\n\r\n";
        out += QByteArray::fromStdString(to_compact_json(value));
        out += "\r\n";
    };
    // The multipart convention puts "operations" first, then "map", then the files, so a server
    // reading the stream knows where each file belongs before its bytes arrive.
    json_part("operations", operations);
    json_part("map", map);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const CompatUpload& file = files[i].second;
        // The content type goes into the header unescaped, so a line break would end that header
        // early. The throw happens while the body is being built, before anything is sent.
        if (file.content_type.find_first_of("\r\n") != std::string::npos)
            throw ValueError("An upload's content type holds a line break");
        out += boundary_line;
        // The part name must be the same index that was used as the key in "map", since that is
        // the only link between a file and its variable.
        out += QByteArray("Content-Disposition: form-data; name=\"") + QByteArray::number(qulonglong(i)) +
               "\"; filename=\"" + QByteArray::fromStdString(multipart_file_name(file.file_name)) + "\"\r\n";
        out += QByteArray("Content-Type: ") + QByteArray::fromStdString(file.content_type) + "\r\n\r\n";
        out += file.bytes;
        out += "\r\n";
    }
    out += QByteArray("--") + QByteArray::fromStdString(body.boundary) + "--\r\n";
    return body;
}

// ---------------------------------------------------------------------------------------------
// The asynchronous request

namespace {

// The name of an operation text ("query Name ..." or "mutation Name ...").
std::string compat_operation_name(const std::string& query) {
    // Used for log lines only. "query Laps($id: ID!) {" gives "Laps", and a text without a space
    // is returned whole.
    const auto space = query.find(' ');
    if (space == std::string::npos) return query;
    const auto end = query.find_first_of(" ({\n", space + 1);
    return query.substr(space + 1, end == std::string::npos ? std::string::npos : end - space - 1);
}

std::string bare_authorization(const Headers& header) {
    const auto value = header_value(header, "Authorization");
    if (!value) return {};
    // The view points into value, which lives until the return. One leading "Bearer " is removed,
    // with exact case, and then the surrounding space: "Bearer abc " gives "abc".
    std::string_view text = *value;
    if (text.substr(0, 7) == "Bearer ") text.remove_prefix(7);
    return trimmed(text);
}

// The answer of a successful HTTP exchange, on the GUI thread.
void graphql_handle_success(Request& request, const Json& answer, RequestData& data, const RequestHandlers& handlers) {
    // The cast holds because this function is reached only through the handlers that
    // make_graphql_request installs on a GraphQLCompatRequest.
    auto& compat = static_cast<GraphQLCompatRequest&>(request);
    // An answer that is not a JSON object cannot be mapped: the transport reports it as a failure.
    if (!answer.is_object()) throw ValueError("The GraphQL answer is not a JSON object");
    const auto errors = answer.find("errors");
    // Errors of the whole answer come first, and the failure handler receives that answer
    // unchanged. Errors inside single operations are looked for only after this.
    if (errors != answer.end() && !errors->is_null() && !errors->empty()) {
        if (handlers.on_failure) handlers.on_failure(request, answer, data);
        return;
    }
    const auto data_member = answer.find("data");
    const Json answer_data = data_member == answer.end() || data_member->is_null() ? Json::object() : *data_member;
    if (const auto operation_errors = _operation_errors(answer_data)) {
        // Rebuilt with a top-level "errors" so that the failure handler finds operation errors in
        // the same place as errors of the whole answer.
        if (handlers.on_failure) handlers.on_failure(request, Json{{"data", answer_data}, {"errors", *operation_errors}}, data);
        return;
    }
    Json mapped;
    try {
        // Only the mapper runs inside the try, so an exception from the caller's success or
        // redirect handler is not mistaken for an unreadable answer. A route without a mapper
        // passes the data on as it is.
        mapped = compat.route().mapper ? compat.route().mapper(answer_data) : answer_data;
    } catch (const std::exception& e) {
        // An answer without what the REST form needs: a failure of this request, never silence.
        log_warning("VelmorGraphQL: the answer of {} to {} could not be mapped: {}", compat_operation_name(compat.route().query),
                    compat.compat_endpoint(), e.what());
        if (handlers.on_failure)
            handlers.on_failure(request,
                                Json{{"data", answer_data},
                                     {"errors", Json::array({Json{{"message", format("The service's answer could not be read: {}", e.what())}}})}},
                                data);
        return;
    }
    // For such a route a successful exchange is reported as a redirect, the mapped object standing
    // in for the response headers. The return keeps the success handler from running as well.
    if (compat.route().redirect_object_type) {
        // The create's redirect handler reads the location from the response headers.
        request.set_response_headers(mapped);
        if (handlers.on_redirect) handlers.on_redirect(request, mapped, data);
        return;
    }
    if (handlers.on_success) handlers.on_success(request, mapped, data);
}

}  // namespace

RequestPtr make_graphql_request(const std::string& endpoint, const std::string& method, RequestHandlers handlers,
                                const Json& body, const Headers& header, RequestDataPtr data, const Json& params) {
    // The route and the endpoint address are settled first, so a request that cannot be routed, or
    // a missing application, throws to the caller directly and no handler is called.
    std::optional<CompatRoute> found = route(endpoint, method, body, params);
    if (!found) throw NotImplementedError(no_route_text(method, endpoint));
    const std::string url = graphql_url();

    Headers headers = Json::object();
    QByteArray request_body;
    // Uploads need the multipart form; without files the operation goes out as plain JSON. The
    // content type must come from the multipart result because it names the boundary used in the
    // bytes.
    if (!found->files.empty()) {
        MultipartBody multipart = _multipart_graphql_body(found->query, found->variables, found->files);
        headers["Content-Type"] = multipart.content_type;
        request_body = std::move(multipart.bytes);
    } else {
        headers["Content-Type"] = "application/json";
        request_body =
            QByteArray::fromStdString(to_compact_json(Json{{"query", found->query}, {"variables", found->variables}}));
    }
    headers["Accept"] = "application/json";
    if (const std::string authorization = bare_authorization(header); !authorization.empty())
        headers["Authorization"] = authorization;

    // Copied now because *found is moved into the request on the next statement.
    const std::vector<std::string> dropped = found->dropped_fields;
    auto request = std::make_shared<GraphQLCompatRequest>(endpoint, std::move(*found), url, std::move(request_body),
                                                          std::move(headers));
    // Shared, since the lambdas below outlive this call and each needs the caller's handlers.
    auto caller = std::make_shared<RequestHandlers>(std::move(handlers));
    if (!dropped.empty()) {
        // The operation has no place for these fields: nothing is sent, and the caller learns
        // which of its changes cannot be made here.
        Json errors = Json::array();
        std::string names;
        for (const std::string& field : dropped) {
            errors.push_back(Json{{"field", field}, {"message", "cannot be changed on this service"}});
            names += (names.empty() ? "" : ", ") + field;
        }
        log_warning("VelmorGraphQL: {} {} not sent: the operation {} cannot carry {}", method, endpoint,
                    compat_operation_name(request->route().query), names);
        // The handler takes the data by reference, so an object must exist even when the caller
        // gave none.
        if (!data) data = std::make_shared<RequestData>();
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) throw RuntimeError("VelmorAPI: no application object to run requests");
        // The lambda holds the request, the handlers and the data, which keeps them alive until it
        // runs on the GUI thread.
        post_to_gui(app, [request, caller, data, answer = Json{{"errors", errors}}] {
            // A request that has finished in the meantime gets no second ending. The state and
            // result are set before the handler runs, so it sees a finished request.
            if (request->is_finished()) return;
            request->set_finished();
            request->set_result(answer);
            if (caller->on_failure) caller->on_failure(*request, answer, *data);
        });
        return request;
    }
    // The transport gets these wrappers instead of the caller's handlers. Success is interpreted
    // first; the others pass through, each testing its handler because a caller may leave it
    // unset.
    RequestHandlers exchange;
    exchange.on_success = [caller](Request& r, const Json& answer, RequestData& d) {
        graphql_handle_success(r, answer, d, *caller);
    };
    exchange.on_failure = [caller](Request& r, const Json& answer, RequestData& d) {
        if (caller->on_failure) caller->on_failure(r, answer, d);
    };
    exchange.on_error = [caller](Request& r, const Json& error, RequestData& d) {
        if (caller->on_error) caller->on_error(r, error, d);
    };
    // The endpoint never redirects a GraphQL exchange: a redirect status is a failed request.
    exchange.on_redirect = [caller](Request& r, const Json& answer, RequestData& d) {
        log_warning("VelmorGraphQL: the GraphQL endpoint answered {} to {}", r.status(),
                    static_cast<GraphQLCompatRequest&>(r).compat_endpoint());
        if (caller->on_failure) caller->on_failure(r, answer, d);
    };
    // Installed only when the caller wants progress, so the lambda needs no test of its own.
    if (caller->on_progress) {
        exchange.on_progress = [caller](Request& r, qint64 current, qint64 total, RequestData& d) {
            caller->on_progress(r, current, total, d);
        };
    }
    return send_request(std::move(request), std::move(exchange), std::move(data));
}

// ---------------------------------------------------------------------------------------------
// The blocking request

CompatSyncResult execute_compat_sync_result(const std::string& endpoint, const std::string& method, const Json& body,
                                            const Json& params, const std::string& token, const AbortToken& abort) {
    const std::optional<CompatRoute> found = route(endpoint, method, body, params);
    if (!found) throw ValueError(no_route_text(method, endpoint));
    // Accepts the token with or without "Bearer " and sends it bare, as the asynchronous path
    // does. An empty result sends no Authorization header.
    std::string_view bare = token;
    if (bare.substr(0, 7) == "Bearer ") bare.remove_prefix(7);
    const std::string access = trimmed(bare);
    if (!found->dropped_fields.empty()) {
        std::string names;
        for (const std::string& field : found->dropped_fields) names += (names.empty() ? "" : ", ") + field;
        throw ValueError(format("The GraphQL form cannot carry {} of {} {}", names, method, endpoint));
    }
    const Json data = execute_sync(found->query, found->variables, access, abort);
    // execute_sync has already thrown for errors of the whole answer; this catches an operation
    // refused inside otherwise valid data.
    if (const auto operation_errors = _operation_errors(data)) throw GraphQLClientError(*operation_errors);
    // The blocking mapper takes precedence over the ordinary one. It also receives the token and
    // the abort token, so it can run further exchanges under the same login and stop with the same
    // signal.
    if (found->sync_mapper) return found->sync_mapper(data, access, abort);
    return found->mapper ? found->mapper(data) : data;
}

Json execute_compat_sync(const std::string& endpoint, const std::string& method, const Json& body, const Json& params,
                         const std::string& token) {
    CompatSyncResult result = execute_compat_sync_result(endpoint, method, body, params, token);
    // The result holds one of several kinds. Plain JSON is returned directly; lap lines and a lap
    // container both end as a list of lines below.
    if (auto* json = std::get_if<Json>(&result)) return std::move(*json);
    // Declared out here because texts may refer to it until the end. A container without data
    // leaves it empty, and the result is then an empty list.
    JsonLines from_mcap;
    if (const auto* lap = std::get_if<McapLap>(&result); lap && lap->has_data) from_mcap = mcap_to_legacy_lap_stream(lap->view());
    const JsonLines& texts = std::holds_alternative<JsonLines>(result) ? std::get<JsonLines>(result) : from_mcap;
    Json lines = Json::array();
    // Each line is added as a string and not parsed, so the caller gets a list of JSON texts.
    for (std::string_view line : texts) lines.push_back(std::string(line));
    return lines;
}

void install_compat_sync_executor() {
    // These addresses are read with GET, without body or parameters. A missing token becomes an
    // empty one, and the request then goes out unauthorised.
    set_compat_sync_executor([](const std::string& url, const std::optional<std::string>& token, const AbortToken& abort) {
        return execute_compat_sync_result(url, "GET", nullptr, nullptr, token.value_or(""), abort);
    });
}

}  // namespace velmor
