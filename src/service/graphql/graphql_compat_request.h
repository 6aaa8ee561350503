#pragma once
// Carrying out a routed request on the GraphQL form.
//
// Asynchronous (make_graphql_request, what the transport does on the GraphQL backend): the
// route's operation is posted to the GraphQL endpoint through the transport's network access on
// the GUI thread, and the answer reaches the request's handlers there as the REST form's would:
// success with the mapped answer; for a create the mapped redirect answer as the request's
// response headers and then the redirect handler; the failure handler for an answer with
// "errors", for operation errors ({"data", "errors"}), for an HTTP error status and for an
// answer that cannot be mapped; the error handler when no answer arrived. Every request ends
// with exactly one of them.
//
// Blocking (execute_compat_sync): the same route answered on the calling thread through the
// GraphQL client, without a token refresh; every failure is raised. A lap's data is a JSON list
// of its lap-data lines there (and its container from execute_compat_sync_result).
//
// A route with dropped fields (compat_route.h) is never sent: the asynchronous request ends
// with one failure ("failure", {"errors": [{"field", "message"}, ...]}) naming each field, the
// blocking one raises ValueError naming them. An answer the mapper cannot read ends as a
// failure ({"data", "errors": [{"message"}]}) with a log line naming the operation and the
// request.

#include "core/json.h"
#include "service/api/transport.h"
#include "service/graphql/compat_route.h"

#include <QByteArray>
#include <string>

namespace velmor {

// One routed request in flight.
class GraphQLCompatRequest : public Request {
public:
    GraphQLCompatRequest(std::string compat_endpoint, CompatRoute route, std::string url, QByteArray body,
                         Headers headers);
    // The REST-form address the caller asked for.
    const std::string& compat_endpoint() const { return compat_endpoint_; }
    const CompatRoute& route() const { return route_; }

private:
    std::string compat_endpoint_;
    CompatRoute route_;
};

// Routes the request (NotImplementedError "No GraphQL compatibility route for {method}
// {endpoint}" without a route, before anything is sent) and starts it. Only the Authorization
// value of header is sent, less a leading "Bearer ".
RequestPtr make_graphql_request(const std::string& endpoint, const std::string& method, RequestHandlers handlers,
                                const Json& body, const Headers& header, RequestDataPtr data, const Json& params);

// The route's result for a request, blocking (ValueError without a route; GraphQLClientError
// for a failed exchange, answer errors or operation errors). token: the access token, with or
// without "Bearer "; it is not refreshed here.
Json execute_compat_sync(const std::string& endpoint, const std::string& method = "GET", const Json& body = nullptr,
                         const Json& params = nullptr, const std::string& token = {});

// The same, with a lap's data as its MCAP container (McapLap: not read, nor turned into lines).
// abort: given to each exchange (execute_sync).
CompatSyncResult execute_compat_sync_result(const std::string& endpoint, const std::string& method = "GET",
                                            const Json& body = nullptr, const Json& params = nullptr,
                                            const std::string& token = {}, const AbortToken& abort = {});

// Makes synchronous_url_request answer velmor:// addresses on the GraphQL backend through
// execute_compat_sync_result (lap data as its container). Registration installs it.
void install_compat_sync_executor();

// The operation errors of a data object: for its first member that is an object with "ok"
// exactly false or a non-empty "errors" list, that list (or [{"message": "<member> failed"}]
// when "ok" is false and the list is empty); nullopt when no member has any.
std::optional<Json> _operation_errors(const Json& data);

// The multipart body of an operation with uploads (the GraphQL multipart request convention):
// the parts "operations" ({"query", "variables"} with every upload variable null), "map" ({"0":
// ["variables.<name>"], ...}) and one part per file, numbered from 0 in the route's order.
struct MultipartBody {
    std::string boundary;      // "----VelmorGraphQLBoundary" and 32 hex digits
    std::string content_type;  // "multipart/form-data; boundary=<boundary>"
    QByteArray bytes;
};
// boundary_suffix: the 32 hex digits of the boundary (a fresh random UUID when empty). A file
// name is written inside its quotes with '"', CR and LF as %22, %0D and %0A, so that no name can
// end the header or add one; a content type holding CR or LF raises ValueError.
MultipartBody _multipart_graphql_body(const std::string& query, const Json& variables,
                                      const std::vector<std::pair<std::string, CompatUpload>>& files,
                                      const std::string& boundary_suffix = {});

// A multipart file name made safe for the quoted filename parameter (see above).
std::string multipart_file_name(const std::string& name);

}  // namespace velmor
