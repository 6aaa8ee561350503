#pragma once
// Shared machinery of the request builders (make_event_get, make_presets_get, ...): the five
// builder shapes, typed callbacks, addresses and form/parameter helpers, so that each builder is
// a few lines:
//
//     RequestPtr make_event_get(const TokenHolderPtr& token, const std::string& event_uri,
//                               ReadOptions options, RecordCallbacks<VelmorEvent> callbacks) {
//         return request_record<VelmorEvent>(token, event_uri, "event", get_event_from_json,
//                                            options.params(), std::move(callbacks));
//     }
//
// Conventions of every builder
// ----------------------------
// - The login token comes first, as `const TokenHolderPtr&` (the shared holder of the facade);
//   headers are read from it when the request is built (get_json_header_token, which refreshes a
//   token about to expire on the GraphQL backend). A null holder raises ValueError.
// - Then the builder's own required arguments, then an options struct of its optional
//   arguments (designated initializers: {.per_page = 20}), then its callbacks struct last.
// - Callbacks are typed per shape (below); all are optional, a null one drops its outcome. The
//   failure callback is the transport's (failure_type, result, data); see transport.h for the
//   whole contract (exactly one final callback, always on the GUI thread).
// - Errors found before sending (no registered application, a failed token refresh, no GraphQL
//   route, a missing endpoint or id) are thrown to the caller; then nothing is sent and no
//   callback fires.
// - A success answer that the builder cannot turn into its value (a missing record key or
//   payload name, a malformed record) ends the request with failure ("failure", the answer);
//   the success callback is not called.
//
// The five shapes
// ---------------
//   get one  request_record  GET uri + params      success(record) from the answer's record key
//   list     request_page    GET endpoint + params success(VelmorPagedResponse<T>) of payload
//   create   request_create  POST body             redirect_callback(VelmorRedirect), never success
//   update   request_update  PUT body to uri       success(answer body, uri); data "updated_uri"
//   delete   request_delete  DELETE uri            success(uri); data "deleted_uri"
// request_value is the general form under all of them (any method, headers and value builder),
// for requests such as the login that fit no shape exactly.

#include "core/json.h"
#include "service/api/registration.h"
#include "service/api/token_holder.h"
#include "service/api/transport.h"
#include "service/api/types/records.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace velmor {

// ---------------------------------------------------------------------------------------------
// Callbacks of the builder shapes.

// get one, list and any request whose success value is one value: success(value).
template <typename Value>
struct Callbacks {
    std::function<void(const Value&)> success_callback;
    FailureCallback failure_callback;
    ProgressCallback progress_callback;
    // Only for an answer 300-399 to a request that is not a create: (request, headers, data).
    RedirectCallback redirect_callback;
};

template <typename T>
using RecordCallbacks = Callbacks<T>;                       // get one
template <typename T>
using PageCallbacks = Callbacks<VelmorPagedResponse<T>>;    // list
using DeleteCallbacks = Callbacks<std::string>;             // delete: the deleted record's address

// update: success(answer body, the updated record's address).
struct UpdateCallbacks {
    std::function<void(const Json& answer, const std::string& uri)> success_callback;
    FailureCallback failure_callback;
    ProgressCallback progress_callback;
    RedirectCallback redirect_callback;
};

// create: only the redirect callback reports success, with one VelmorRedirect (a create has no
// success callback).
struct CreateCallbacks {
    CreateRedirectCallback redirect_callback;
    FailureCallback failure_callback;
    ProgressCallback progress_callback;
};

// ---------------------------------------------------------------------------------------------
// Optional arguments shared by many builders (a builder with other defaults declares its own).

// A single-record read: "expand" (default true) and "quiet", each sent when not null.
struct ReadOptions {
    std::optional<bool> expand = true;
    std::optional<bool> quiet;
    Json params() const { return record_params(expand, quiet); }
};

// A paged list: the endpoint (in place of the default collection address, e.g. a page's
// next_uri) and "expand" (default true), "quiet", "start", "per_page" (capped at 100), each sent
// when not null, in that order.
struct ListOptions {
    std::optional<long long> start;
    std::optional<long long> per_page;
    std::optional<std::string> endpoint;
    std::optional<bool> expand = true;
    std::optional<bool> quiet;
    Json params() const { return list_params(expand, quiet, start, per_page); }
};

// ---------------------------------------------------------------------------------------------
// Addresses, headers and fields.

// The registered application's velmor_url followed by path ("/api/v1/events"). Raises
// VelmorApplicationNotRegistered before registration.
std::string service_url(std::string_view path);
// endpoint when given, else service_url(default_path).
std::string endpoint_or(const std::optional<std::string>& endpoint, std::string_view default_path);
// default_path with each "{}" replaced, in order, by the id_text() of the next identifier
// ("/api/v1/events/{}/devices", 12 gives "/api/v1/events/12/devices"). Raises ValueError for a
// null or non-identifier id, or when the counts differ.
std::string path_with_ids(std::string_view path, std::initializer_list<Json> ids);

// get_json_header_token of the held token; ValueError when the holder is null.
Headers token_headers(const TokenHolderPtr& token);

// The member key of an answer object; KeyError naming the key when it is absent, ValueError
// when the answer is not an object.
const Json& answer_member(const Json& answer, std::string_view key);

// Adds name = value to fields (a JSON object, kept in insertion order) when value is given.
template <typename T>
void set_if(Json& fields, const std::string& name, const std::optional<T>& value) {
    if (value) fields[name] = *value;
}
// Adds name = value when value is not null.
inline void set_if(Json& fields, const std::string& name, const Json& value) {
    if (!value.is_null()) fields[name] = value;
}

// A flag written "true" or "false" (events' private flag).
inline std::string lower_bool_text(bool value) { return value ? "true" : "false"; }
// A flag written as the whole number 1 or 0 (devices' and presets' private flag).
inline int bool_number(bool value) { return value ? 1 : 0; }

// Adds an image pair "<prefix>[<name>_name]" and "<prefix>[<name>_data]" (file name and Base64
// text) when both halves are given and not empty; otherwise adds neither.
void set_image_pair(Json& fields, std::string_view prefix, std::string_view name,
                    const std::optional<std::string>& file_name,
                    const std::optional<std::string>& data);

// ---------------------------------------------------------------------------------------------
// The shapes.

// The general form: starts method at endpoint with params (query) and body (form), through
// make_request_custom_success; a successful answer goes through build and the value to
// callbacks.success_callback. data (pre-filled by the caller, or new) travels with the request.
template <typename Value>
RequestPtr request_value(const std::string& endpoint, const std::string& method, Headers header,
                         std::function<Value(const Json& answer)> build, Callbacks<Value> callbacks,
                         Json params = nullptr, Json body = nullptr, RequestDataPtr data = nullptr) {
    auto success = std::move(callbacks.success_callback);
    SuccessHandler handler = [build = std::move(build), success](Request&, const Json& answer,
                                                                 RequestData& request_data) {
        const Value value = build(answer);  // may throw: the request then ends as a failure
        request_data.deliver([&] {
            if (success) success(value);
        });
    };
    RequestOptions options;
    options.method = method;
    options.failure_callback = std::move(callbacks.failure_callback);
    options.progress_callback = std::move(callbacks.progress_callback);
    options.redirect_callback = std::move(callbacks.redirect_callback);
    options.data = std::move(data);
    options.body = std::move(body);
    options.header = std::move(header);
    options.params = std::move(params);
    return make_request_custom_success(endpoint, std::move(handler), std::move(options));
}

// get one: GET uri with params; the record is build(answer[record_key]).
template <typename T>
RequestPtr request_record(const TokenHolderPtr& token, const std::string& uri,
                          std::string record_key, T (*build)(const Json&), Json params,
                          RecordCallbacks<T> callbacks) {
    Headers header = token_headers(token);
    return request_value<T>(
        uri, "GET", std::move(header),
        [record_key = std::move(record_key), build](const Json& answer) {
            return build(answer_member(answer, record_key));
        },
        std::move(callbacks), std::move(params));
}

// list: GET endpoint with params; the page of payload_name with records of type T.
template <typename T>
RequestPtr request_page(const TokenHolderPtr& token, const std::string& endpoint,
                        std::string payload_name, Json params, PageCallbacks<T> callbacks) {
    Headers header = token_headers(token);
    return request_value<VelmorPagedResponse<T>>(
        endpoint, "GET", std::move(header),
        [payload_name = std::move(payload_name)](const Json& answer) {
            return get_paged_response_from_json<T>(answer, payload_name);
        },
        std::move(callbacks), std::move(params));
}

// create: POST body to endpoint; redirect_callback receives one VelmorRedirect of object_type.
RequestPtr request_create(const TokenHolderPtr& token, const std::string& endpoint,
                          const std::string& object_type, const Json& body, CreateCallbacks callbacks);

// update: PUT body to uri; data "updated_uri" = uri; success(answer body, uri).
RequestPtr request_update(const TokenHolderPtr& token, const std::string& uri, const Json& body,
                          UpdateCallbacks callbacks);

// delete: DELETE uri without a body; data "deleted_uri" = uri; success(uri).
RequestPtr request_delete(const TokenHolderPtr& token, const std::string& uri,
                          DeleteCallbacks callbacks);

}  // namespace velmor
