#pragma once
// Redaction of request data before it reaches a log line. The log handler masks secrets in
// every line already (redact_text in core/log.h); these helpers mask what that text pattern
// cannot see, so that no password, token or secret of a request is handed to the logger in the
// first place: form-encoded fields whose names are percent-encoded ("user%5Bpassword%5D=..."),
// and secrets nested in answers and request data. The request builders, the facade and the
// login dialogs use them for every line that carries request data or a failure's result.

#include "core/json.h"
#include "service/api/transport.h"

#include <string>
#include <string_view>

namespace velmor {

// A form-encoded text (a body, or a query without its "?") with the value of every field whose
// decoded name is a secret key (is_secret_key: "password", "user[current_password]",
// "access_token", ...) replaced by "***". Other fields, their order and their encoding stay.
std::string redact_form(std::string_view encoded);

// An address with the secret fields of its query masked (redact_form of the part after "?").
std::string redact_url(std::string_view url);

// One line of text of a value that may go into a log line (a failure's result, a request's
// extra data): the values of secret keys masked at any depth, and secrets in the text of the
// remaining values ("Bearer abc", "password=abc") masked too. Texts are written as they are.
std::string loggable_text(const Json& value);

// What a log line may show of a request: {"method", "url", "headers", "body"} with the query
// and body redacted by redact_form and the secret headers ("Authorization") masked.
Json loggable_request(const Request& request);

}  // namespace velmor
