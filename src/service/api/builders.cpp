/*
 * Holds the steps the request builders share: forming addresses, token headers and image fields,
 * reading a member of an answer, and starting create, update and delete requests. The three
 * request functions build the headers first, so a missing token throws before a request is made.
 */
#include "service/api/builders.h"

#include "core/errors.h"
#include "core/text.h"
#include "service/api/api_errors.h"

namespace velmor {

std::string service_url(std::string_view path) {
    const auto app = VELMOR_APP();
    if (!app) throw VelmorApplicationNotRegistered();
    // A base written with a trailing "/" (as the deployment file does) gives no "//" in the path.
    std::string_view base = app->velmor_url;
    // Only a path that begins with "/" trims the base: "base/" and "/events" give "base/events".
    // Any other path is appended to the base as it stands.
    if (!path.empty() && path.front() == '/') {
        while (!base.empty() && base.back() == '/') base.remove_suffix(1);
    }
    return std::string(base) + std::string(path);
}

std::string endpoint_or(const std::optional<std::string>& endpoint, std::string_view default_path) {
    // A given endpoint is used even when it is empty, and then no registered application is
    // needed, because service_url is not called.
    return endpoint ? *endpoint : service_url(default_path);
}

// Fills each "{}" with the next identifier's text: "/a/{}/b/{}" with 7 and 9 becomes "/a/7/b/9". A
// count that does not match throws in either direction.
std::string path_with_ids(std::string_view path, std::initializer_list<Json> ids) {
    std::string out;
    auto id = ids.begin();
    size_t pos = 0;
    while (true) {
        const size_t hole = path.find("{}", pos);
        if (hole == std::string_view::npos) break;
        if (id == ids.end())
            throw ValueError(format("Too few identifiers for the path {}", std::string(path)));
        out.append(path.substr(pos, hole - pos));
        out.append(id_text(*id));
        ++id;
        // The search goes on in path, not in out, so a "{}" inside an identifier's text is not
        // filled.
        pos = hole + 2;
    }
    if (id != ids.end())
        throw ValueError(format("Too many identifiers for the path {}", std::string(path)));
    out.append(path.substr(pos));
    return out;
}

Headers token_headers(const TokenHolderPtr& token) {
    if (!token) throw ValueError("VelmorAPI: a request needs a login token");
    return get_json_header_token(*token);
}

// The result refers into answer, so answer must outlive it.
const Json& answer_member(const Json& answer, std::string_view key) {
    if (!answer.is_object())
        throw ValueError(format("The answer is not an object but {}", answer.type_name()));
    const auto it = answer.find(key);
    if (it == answer.end())
        throw KeyError(format("The answer has no key '{}'", std::string(key)));
    return *it;
}

void set_image_pair(Json& fields, std::string_view prefix, std::string_view name,
                    const std::optional<std::string>& file_name,
                    const std::optional<std::string>& data) {
    // The pair is set whole or not at all; a name without data, or data without a name, leaves
    // fields unchanged.
    if (!file_name || file_name->empty() || !data || data->empty()) return;
    // The bracket stays open here and is closed by the suffixes: prefix "event" and name "image"
    // give "event[image_name]" and "event[image_data]".
    const std::string base = std::string(prefix) + "[" + std::string(name);
    fields[base + "_name]"] = *file_name;
    fields[base + "_data]"] = *data;
}

RequestPtr request_create(const TokenHolderPtr& token, const std::string& endpoint,
                          const std::string& object_type, const Json& body,
                          CreateCallbacks callbacks) {
    Headers header = token_headers(token);
    return make_create_request(endpoint, object_type, body, header,
                               std::move(callbacks.redirect_callback),
                               std::move(callbacks.failure_callback),
                               std::move(callbacks.progress_callback));
}

RequestPtr request_update(const TokenHolderPtr& token, const std::string& uri, const Json& body,
                          UpdateCallbacks callbacks) {
    Headers header = token_headers(token);
    auto data = std::make_shared<RequestData>();
    data->extra["updated_uri"] = uri;
    auto success = std::move(callbacks.success_callback);
    // uri is captured as a copy, since the caller's string may be gone when the answer arrives.
    SuccessHandler handler = [success, uri](Request&, const Json& answer, RequestData& request_data) {
        request_data.deliver([&] {
            if (success) success(answer, uri);
        });
    };
    RequestOptions options;
    options.method = "PUT";
    options.failure_callback = std::move(callbacks.failure_callback);
    options.progress_callback = std::move(callbacks.progress_callback);
    options.redirect_callback = std::move(callbacks.redirect_callback);
    options.data = std::move(data);
    options.body = body;
    options.header = std::move(header);
    return make_request_custom_success(uri, std::move(handler), std::move(options));
}

RequestPtr request_delete(const TokenHolderPtr& token, const std::string& uri,
                          DeleteCallbacks callbacks) {
    Headers header = token_headers(token);
    auto data = std::make_shared<RequestData>();
    data->extra["deleted_uri"] = uri;
    // The value made from the answer is the deleted address; the answer's content is ignored.
    return request_value<std::string>(
        uri, "DELETE", std::move(header), [uri](const Json&) { return uri; },
        std::move(callbacks), nullptr, nullptr, std::move(data));
}

}  // namespace velmor
