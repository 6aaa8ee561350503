#pragma once
// The GraphQL route table: for a request written against the REST form (method, REST address or
// velmor:// record address, form fields, query parameters) it picks the GraphQL operation that
// stands in for it, fills the operation's variables from the request and names the mapper that
// turns the answer back into the REST form's JSON (compat_mappers.h).
//
// The rules are tried in their order (compat_rules()); the first that matches gives the route.
// Each rule carries its number in the service's route table. A REST address with path segments
// beyond the child (the alert messages below an event's device) matches no rule.
//
// Fields the operation cannot carry: some REST edits have fields that the GraphQL operation
// has no argument for (an event device's name, competition number and device; a user's e-mail
// address, time zone and permalink). A route lists those the request gave a value in
// dropped_fields; the request is then not sent and ends as a failure naming them, so that no
// edit is answered as a success with its data lost.

#include "core/json.h"
#include "service/api/uri.h"
#include "service/lapdata/lap_data_stream.h"
#include "service/net/blocking_http.h"

#include <QByteArray>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace velmor {

// One file of a multipart upload.
struct CompatUpload {
    std::string file_name;
    std::string content_type;
    QByteArray bytes;
};

// What the blocking path returns: JSON, or a lap's data as its MCAP container.
using CompatSyncResult = std::variant<Json, JsonLines, McapLap>;

struct CompatRoute {
    std::string query;             // one named GraphQL operation
    Json variables = Json::object();  // absent values are null
    // The answer's data to the REST-shaped result; may throw on an answer it cannot map.
    std::function<Json(const Json& data)> mapper;
    // The record type of a create ("event", "device", ...): the result is a redirect answer
    // {"location", "object_type"}.
    std::optional<std::string> redirect_object_type;
    // Used in place of mapper on the blocking path, with the access token and the caller's abort
    // token (for a mapper that makes a further exchange).
    std::function<CompatSyncResult(const Json& data, const std::string& token, const AbortToken& abort)> sync_mapper;
    // Upload variable name to file, in upload order (sent as a multipart request).
    std::vector<std::pair<std::string, CompatUpload>> files;
    // The request's form fields with a value that the operation cannot carry, in form order.
    std::vector<std::string> dropped_fields;
};

// A request as the rules read it.
struct CompatRequest {
    std::string address;  // the endpoint as given (text)
    std::string method;   // upper case
    CompatURI uri;        // collection C, id I, child K of the address
    Json params = Json::object();  // the address's own query, the params laid over it
    Json body = Json::object();    // form fields; a repeated field collects a list
    bool extra_segments = false;   // a REST address with segments beyond the child

    const std::string& collection() const { return uri.collection; }
    bool has_id() const { return uri.object_id.has_value(); }
    bool has_child() const { return uri.child_collection.has_value(); }
    bool id_is(std::string_view id) const { return uri.object_id && *uri.object_id == id; }
    bool child_is(std::string_view child) const { return uri.child_collection && *uri.child_collection == child; }
    std::string id() const { return uri.object_id.value_or(""); }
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

// The value rules of the variables.
// A whole number of a parameter or field (a number, or decimal text); ValueError otherwise.
long long compat_whole_number(const Json& value, const char* name);
// true for true, 1, "true", "True" and "1"; false for everything else, absence included.
bool _bool_string(const Json& value);
// "UPCOMING", "PAST" or "ALL" (a text upper-cased), else null.
Json _event_time_filter(const Json& value);
// {"firstName", "lastName"}: null for a name that is absent or blank; else the first word and
// the rest (empty text when there is none).
Json _split_legacy_name(const Json& name);
// Absent: []; a list unchanged; any other value a list of that value.
Json _list(const Json& value);
// A file name and its base64 data, both non-empty, as an image/jpeg upload; else none.
std::optional<CompatUpload> _legacy_upload_file(const Json& name, const Json& data);

// "No GraphQL compatibility route for {method} {endpoint}".
std::string no_route_text(const std::string& method, const std::string& endpoint);

}  // namespace velmor
