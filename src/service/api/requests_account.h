#pragma once
// The two requests of the login itself: the account of a login token, and the login (token)
// request with the user's e-mail address and password. See builders.h for the conventions.

#include "service/api/builders.h"

#include <optional>
#include <string>

namespace velmor {

struct AccountGetOptions {
    bool expand = false;           // always sent ("expand=False" by default)
    std::optional<bool> quiet;     // sent when given
};

// GET base + "/api/v1/account". success(VelmorAccount) from the answer's "account"; an answer
// whose "account" is null ends as failure ("None", the whole answer, data).
RequestPtr make_account_get(const TokenHolderPtr& token, const AccountGetOptions& options = {},
                            RecordCallbacks<VelmorAccount> callbacks = {});

// POST base + "/oauth/token" with the form "grant_type" "password", "username", "password" and
// the application header (get_json_header). success(VelmorToken) built from the whole answer.
// Nothing of the password reaches a log line; the request object keeps the encoded body.
RequestPtr make_login_post(const std::string& username, const std::string& password,
                           Callbacks<VelmorToken> callbacks = {});

}  // namespace velmor
