#pragma once
// The request transport of the service client and the callback contract that every request
// builder, the facade and every screen follows.
//
// Contract, as a request builder's caller sees it
// -----------------------------------------------
// A builder starts one asynchronous request and returns its RequestPtr at once. Errors found
// while the request is prepared (no registered application, a failed token refresh, no GraphQL
// route) are thrown to the builder's caller before anything is sent, and then no callback fires.
// Once a request has been started exactly one final callback reaches the caller, always on the
// GUI thread:
//   - the success callback (typed per builder: a record, a VelmorPagedResponse, a token; update
//     builders pass (answer body, record address), delete builders the record address) for an
//     answer with status 100-299 that the builder's success handler could turn into its value;
//   - the failure callback (failure_type, result, data) with failure_type
//       "failure": the service answered 400-599 (result: the decoded body), or answered 2xx but
//                  the success handler could not build its value (a malformed body), or a
//                  create was answered 2xx instead of with a redirect (result: the body), or
//                  the answer's JSON nests deeper than MAX_JSON_DEPTH, whatever its status
//                  (result: {"error": text}; refused before it is parsed);
//       "error":   no whole answer arrived: refused connection, time-out, name or TLS failure,
//                  a transfer that broke off after its status, or an answer larger than
//                  MAX_REST_BODY_BYTES, aborted from its Content-Length or as its bytes arrived
//                  (result: an error object {"error": text, "code": network error code, "kind":
//                  one of "timeout", "connection_refused", "host_not_found", "tls", "too_large",
//                  "network", ...}); a request still in flight when the application quits
//                  (on the wire, or its answer still being parsed off the GUI thread) ends so
//                  at the quit (code 5, operation cancelled; kind "network"); or the request
//                  was refused before sending (code 0, kind
//                  "insecure": clear text to a host elsewhere; "foreign_origin": credentials to
//                  an address that is not the registered service's; "invalid_url"), delivered
//                  at the latest at the quit;
//       "None":    the account answer held no account (the account request only);
//   - the redirect callback: for a create, one VelmorRedirect; for any other request answered
//     300-399, (request, response headers, data). A request with no redirect callback is sent
//     again to the answer's Location (the same rules as any request: a secure address, the
//     token only to the service's origin, never https to http; 303, and 301/302 to a POST, as
//     a GET), at most MAX_FOLLOWED_REDIRECTS times; the final callbacks then come from that
//     request. No location, a step down or too many hops end as one "failure" with the body.
// Progress callbacks (current size, total size, data) may come before the final one. A null
// callback drops its outcome. Callbacks should not throw; an exception from one is caught and
// logged and does not turn into a second callback when the builder delivered it through
// RequestData::deliver().
//
// How the transport sends
// -----------------------
// Every address must be secure (is_secure_address: https, or http to this machine or a .local
// host); a request with an "Authorization" header goes only to the registered service's own
// origin (is_service_address), whatever address an answer named. Anything else ends as "error"
// without a byte sent.
// REST backend: the body is form-encoded (form_encode), the parameters are appended to the
// endpoint after "?" or "&" (append_query), and the request goes through one
// QNetworkAccessManager owned by the GUI thread, with automatic redirects off and a transfer
// time-out (set_transfer_timeout_ms). make_request may be called from any thread; the start of
// the transfer is posted to the GUI thread and every handler runs there through guarded().
// GraphQL backend: the request is looked up in the compatibility route table; without a route
// make_request raises NotImplementedError "No GraphQL compatibility route for {method}
// {endpoint}" at once and sends nothing; with one, the route's operation is posted to the
// GraphQL endpoint and its answer mapped into the REST form (graphql/graphql_compat_request.h).

#include "core/json.h"
#include "service/net/blocking_http.h"

#include <QtGlobal>
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace velmor {

struct VelmorRedirect;
class Request;
struct RequestData;
using RequestPtr = std::shared_ptr<Request>;

// ---------------------------------------------------------------------------------------------
// Callbacks of a request's caller.

// Json-level success callback (result, data): what default_success calls. Request builders
// call their own typed success callbacks from their success handlers instead.
using SuccessCallback = std::function<void(const Json& result, RequestData& data)>;
// (failure_type, result, data): "failure", "error" or "None", see above.
using FailureCallback =
    std::function<void(const std::string& failure_type, const Json& result, RequestData& data)>;
// (current size, total size, data); total is -1 when unknown.
using ProgressCallback = std::function<void(qint64 current, qint64 total, RequestData& data)>;
// Transport-level redirect callback: (request, response headers, data).
using RedirectCallback =
    std::function<void(Request& request, const Headers& headers, RequestData& data)>;
// The create caller's redirect callback: one VelmorRedirect.
using CreateRedirectCallback = std::function<void(const VelmorRedirect& redirect)>;

// ---------------------------------------------------------------------------------------------
// Handlers of the transport: each receives the request first and the data last.

// (request, result, data): builds the builder's value from the decoded answer and calls the
// caller's success callback. May throw on a malformed answer; the request then ends as
// ("failure", result).
using SuccessHandler = std::function<void(Request& request, const Json& result, RequestData& data)>;
using FailureHandler = std::function<void(Request& request, const Json& result, RequestData& data)>;
using ErrorHandler = std::function<void(Request& request, const Json& error, RequestData& data)>;
using RedirectHandler = std::function<void(Request& request, const Json& result, RequestData& data)>;
using ProgressHandler =
    std::function<void(Request& request, qint64 current, qint64 total, RequestData& data)>;

struct RequestHandlers {
    SuccessHandler on_success;  // 100-299
    FailureHandler on_failure;  // 400-599 (and any other status)
    ErrorHandler on_error;      // no answer
    RedirectHandler on_redirect;  // 300-399
    ProgressHandler on_progress;
};

// ---------------------------------------------------------------------------------------------
// The data dictionary of one request: created per request (or pre-filled by the builder) and
// handed, last, to every handler and callback of that request. The transport writes the four
// callbacks; builders add their own entries to extra ("updated_uri", "deleted_uri") and, for a
// create, the caller's redirect callback to create_redirect_callback (held apart because
// redirect_callback then holds the create's redirect handler).
struct RequestData {
    SuccessCallback success_callback;
    FailureCallback failure_callback;
    ProgressCallback progress_callback;
    RedirectCallback redirect_callback;
    CreateRedirectCallback create_redirect_callback;  // "_redirect_callback"
    Json extra = Json::object();
    // Set by default_redirect when there is no redirect callback: the transport then follows
    // the redirect or ends the request as a failure.
    bool redirect_unhandled = false;

    // Runs one final callback of the caller through guarded() and records that the request's
    // outcome has been delivered. Success handlers call their typed success callbacks through
    // it, so that a throwing caller callback is logged instead of becoming a second outcome.
    void deliver(const std::function<void()>& call);
    bool delivered() const { return delivered_; }

private:
    bool delivered_ = false;
};
using RequestDataPtr = std::shared_ptr<RequestData>;

// ---------------------------------------------------------------------------------------------
// One request as the builders return it. The request fields are set at construction; the answer
// fields are written on the GUI thread before the handler of the answer runs, so read them in
// the handlers or on the GUI thread.
class Request {
public:
    Request(std::string url, std::string method, QByteArray body, Headers request_headers);

    const std::string& url() const { return url_; }        // endpoint with its query
    const std::string& method() const { return method_; }
    const QByteArray& body() const { return body_; }        // encoded form body
    const Headers& request_headers() const { return request_headers_; }

    int status() const { return status_; }                  // 0 until answered / no answer
    const Headers& response_headers() const { return response_headers_; }
    // The decoded answer (JSON for application/json, else the text), or the error object.
    const Json& result() const { return result_; }
    bool is_finished() const { return finished_; }

    // Written by the transport (and by the GraphQL request, which sets the mapper's result as
    // response headers before it reports a create's redirect).
    void set_status(int status) { status_ = status; }
    void set_response_headers(Headers headers) { response_headers_ = std::move(headers); }
    void set_result(Json result) { result_ = std::move(result); }
    void set_finished() { finished_ = true; }

private:
    std::string url_;
    std::string method_;
    QByteArray body_;
    Headers request_headers_;
    int status_ = 0;
    Headers response_headers_ = Json::object();
    Json result_;
    bool finished_ = false;
};

// ---------------------------------------------------------------------------------------------
// Transport entry points.

// Starts one request and returns it. body and params are JSON objects from field name to value
// (body may also be a list of [name, value] pairs so that a field can repeat); null means
// none. header is a mapping of the header builders. data (a new one when null) is handed to
// every handler. Raises NotImplementedError on the GraphQL backend when no route exists.
RequestPtr make_request(const std::string& endpoint, const std::string& method = "GET",
                        RequestHandlers handlers = {}, const Json& body = nullptr,
                        const Headers& header = Json::object(), RequestDataPtr data = nullptr,
                        const Json& params = nullptr);

// The arguments of a request builder after the endpoint and the success handler.
struct RequestOptions {
    std::string method = "GET";
    SuccessCallback success_callback;
    FailureCallback failure_callback;
    RedirectCallback redirect_callback;
    ProgressCallback progress_callback;
    RequestDataPtr data;
    Json body = nullptr;
    Headers header = Json::object();
    Json params = nullptr;
};

// The entry point of every request builder: writes the four callbacks into the data (a new one
// when null) and starts the request with success_handler (null for a create) and the default
// adapters for failure, error, redirect and progress.
RequestPtr make_request_custom_success(const std::string& endpoint, SuccessHandler success_handler,
                                       RequestOptions options = {});
// The same with default_success as success handler.
RequestPtr make_request_default(const std::string& endpoint, RequestOptions options = {});

// Default adapters; each does nothing when the callback it would call is null.
void default_success(Request& request, const Json& result, RequestData& data);   // success (result, data)
void default_failure(Request& request, const Json& result, RequestData& data);   // failure ("failure", result, data)
void default_error(Request& request, const Json& error, RequestData& data);      // failure ("error", error, data)
void default_redirect(Request& request, const Json& result, RequestData& data);  // redirect (request, response headers, data)
void default_progress(Request& request, qint64 current, qint64 total, RequestData& data);  // progress (current, total, data)

// The create's redirect handler: builds a VelmorRedirect of object_type from the response
// headers and passes it to data.create_redirect_callback, which the builder fills with the
// caller's callback (make_create_request does all of this). Headers without a location end the
// request as ("failure", the answer body) instead.
RedirectCallback create_redirect_handler(std::string object_type);

// Starts a create: POST of body to endpoint with no success handler; the caller's redirect
// callback receives one VelmorRedirect of object_type.
RequestPtr make_create_request(const std::string& endpoint, const std::string& object_type,
                               const Json& body, const Headers& header,
                               CreateRedirectCallback redirect_callback,
                               FailureCallback failure_callback = {},
                               ProgressCallback progress_callback = {},
                               RequestDataPtr data = nullptr);

// Redirects the transport follows for one request whose caller set no redirect callback.
inline constexpr int MAX_FOLLOWED_REDIRECTS = 5;

// Transfer time-out of every request in milliseconds (TRANSFER_TIMEOUT_MS unless set; the build's
// factor applies to that default, core/time_limits.h): a transfer during which no byte moves for
// that long ends as "error" with kind "timeout".
inline constexpr int TRANSFER_TIMEOUT_MS = 30000;
void set_transfer_timeout_ms(int ms);
int transfer_timeout_ms();

// Requests started and not yet ended: on the wire, refused with the error not yet delivered, or
// answered with the answer still being parsed off the GUI thread; GUI thread only. The
// application's quit ends them all (see "error" above) and frees what the network layer held
// for them; an application object that goes without a quit (a test's end) ends them without
// callbacks, since whoever asked may be gone already.
std::size_t requests_in_flight();

// ---------------------------------------------------------------------------------------------
// Form encoding and list parameters.

// application/x-www-form-urlencoded form of fields (a JSON object, or a list of [name, value]
// pairs), in their order: a space becomes "+", ASCII letters, digits and "_.-~" stay, every
// other byte of the UTF-8 text is written %XX (upper-case hex). Values: texts as they are,
// booleans "True"/"False", whole numbers in decimal, other numbers by number_text; a list value
// repeats its field once per element; null values are left out. Null or empty fields give "".
std::string form_encode(const Json& fields);
// The text a form value is written as (see form_encode).
std::string form_value_text(const Json& value);
// endpoint followed by the encoded params, after "&" when the endpoint already holds "?", else
// after "?"; unchanged when params encode to nothing.
std::string append_query(const std::string& endpoint, const Json& params);

inline constexpr long long MAX_PER_PAGE = 100;

// The parameters of a paged list, in order: "expand" when given, "quiet" when given, "start"
// when given, "per_page" when given (a value above 100 is sent as 100).
Json list_params(std::optional<bool> expand, std::optional<bool> quiet = std::nullopt,
                 std::optional<long long> start = std::nullopt,
                 std::optional<long long> per_page = std::nullopt);
// The parameters of a single-record read: "expand" and "quiet", each when given.
Json record_params(std::optional<bool> expand, std::optional<bool> quiet = std::nullopt);

// ---------------------------------------------------------------------------------------------
// Sending a prepared request.

// Starts request as it stands (its URL, method, encoded body and headers) on the GUI thread's
// network access and returns it; the handlers and data as for make_request. The REST path of
// make_request and the GraphQL request (graphql/graphql_compat_request.h) both send through it.
RequestPtr send_request(RequestPtr request, RequestHandlers handlers, RequestDataPtr data = nullptr);

}  // namespace velmor
