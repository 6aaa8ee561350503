/*
 * Builds two requests by different routes. The account read gives make_request_custom_success a
 * handler of its own, because an answer with a null account has to end as a failure, while the
 * login lets request_value run the token parser. The account read takes its headers from the held
 * login token; the login has no token yet and uses the application's header.
 */
#include "service/api/requests_account.h"

namespace velmor {

RequestPtr make_account_get(const TokenHolderPtr& token, const AccountGetOptions& options,
                            RecordCallbacks<VelmorAccount> callbacks) {
    const std::string endpoint = service_url("/api/v1/account");
    Json params = Json::object();
    params["expand"] = options.expand;
    set_if(params, "quiet", options.quiet);
    Headers header = token_headers(token);

    auto success = std::move(callbacks.success_callback);
    // Captures only success: the failure callback moves into the request options below, so the
    // handler reads it back from data.
    SuccessHandler handler = [success](Request&, const Json& answer, RequestData& data) {
        const Json& account = answer_member(answer, "account");
        if (account.is_null()) {
            data.deliver([&] {
                if (data.failure_callback) data.failure_callback("None", answer, data);
            });
            return;
        }
        const VelmorAccount built = get_account_from_json(account);
        // The inner lambda refers to built by reference, which exists only until this handler
        // returns.
        data.deliver([&] {
            if (success) success(built);
        });
    };
    RequestOptions request_options;
    request_options.failure_callback = std::move(callbacks.failure_callback);
    request_options.progress_callback = std::move(callbacks.progress_callback);
    request_options.redirect_callback = std::move(callbacks.redirect_callback);
    request_options.header = std::move(header);
    request_options.params = std::move(params);
    return make_request_custom_success(endpoint, std::move(handler), std::move(request_options));
}

RequestPtr make_login_post(const std::string& username, const std::string& password,
                           Callbacks<VelmorToken> callbacks) {
    const std::string endpoint = service_url("/oauth/token");
    Json body = Json::object();
    body["grant_type"] = "password";
    body["username"] = username;
    body["password"] = password;
    // get_json_header raises before registration, in which case no request is made.
    return request_value<VelmorToken>(endpoint, "POST", get_json_header(), get_token_from_json,
                                      std::move(callbacks), nullptr, std::move(body));
}

}  // namespace velmor
