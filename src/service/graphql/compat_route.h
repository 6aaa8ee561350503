#pragma once
// The GraphQL route table: for a request written against the REST form (method, REST address or
// velmor:// record address, form fields, query parameters) it picks the GraphQL operation that
// stands in for it, fills the operation's variables from the request and names the mapper that
// turns the answer back into the REST form's JSON (compat_mappers.h).
//
// The rules are tried in their order (compat_rules()); the first that matches gives the route.
// Each rule carries its number in the service's route table, so that a rule of the table joins
// at its place and no rule depends on another being absent. Built so far: 1 (login), 2
// (account), 7 (the signed-in user). Every other request has no route yet.

#include "core/json.h"
#include "service/api/uri.h"

#include <QByteArray>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmor {

// One file of a multipart upload.
struct CompatUpload {
    std::string file_name;
    std::string content_type;
    QByteArray bytes;
};

struct CompatRoute {
    std::string query;             // one named GraphQL operation
    Json variables = Json::object();  // absent values are null
    // The answer's data to the REST-shaped result; may throw on an answer it cannot map.
    std::function<Json(const Json& data)> mapper;
    // The record type of a create ("event", "device", ...): the result is a redirect answer
    // {"location", "object_type"}.
    std::optional<std::string> redirect_object_type;
    // Used in place of mapper on the blocking path, with the access token (for a mapper that
    // makes a further exchange).
    std::function<Json(const Json& data, const std::string& token)> sync_mapper;
    // Upload variable name to file, in upload order (sent as a multipart request).
    std::vector<std::pair<std::string, CompatUpload>> files;
};

// A request as the rules read it.
struct CompatRequest {
    std::string address;  // the endpoint as given (text)
    std::string method;   // upper case
    CompatURI uri;        // collection C, id I, child K of the address
    Json params = Json::object();  // the address's own query, the params laid over it
    Json body = Json::object();    // form fields; a repeated field collects a list

    const std::string& collection() const { return uri.collection; }
    bool has_id() const { return uri.object_id.has_value(); }
    bool has_child() const { return uri.child_collection.has_value(); }
    bool id_is(std::string_view id) const { return uri.object_id && *uri.object_id == id; }
    // A body field or parameter, null when absent.
    const Json& field(const char* name) const;
    const Json& param(const char* name) const;
};

struct CompatRule {
    std::string number;  // the rule's number in the route table ("1", "11a", ...)
    std::function<bool(const CompatRequest&)> matches;
    std::function<CompatRoute(const CompatRequest&)> build;
};

// The rules in the order they are tried.
const std::vector<CompatRule>& compat_rules();

// The normalised request: the address parsed, the query parameters of the address with params
// laid over them (first value of each key), the body (an object as it is; a list of [name,
// value] pairs to an object whose repeated names collect their values into a list).
CompatRequest compat_request(const std::string& endpoint, const std::string& method, const Json& body,
                             const Json& params);

// The route of a request, or nullopt when no rule matches. A parameter that cannot be read
// (a paging value that is no whole number) raises ValueError. The login rule builds the
// attestation token; nothing else does input or output.
std::optional<CompatRoute> route(const std::string& endpoint, const std::string& method, const Json& body = nullptr,
                                 const Json& params = nullptr);

// "No GraphQL compatibility route for {method} {endpoint}".
std::string no_route_text(const std::string& method, const std::string& endpoint);

}  // namespace velmor
