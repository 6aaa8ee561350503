#pragma once
// The blocking client of the service's GraphQL endpoint and the refresh of a login token that is
// about to expire.
//
// execute_sync sends one operation and waits for its answer (10 s time-out, TLS verified);
// refresh_token_if_needed exchanges the refresh token of a held login token shortly before the
// token expires and writes the new values into the holder. get_json_header_token runs the
// refresh before the headers of every authorised request on the GraphQL backend, so a failed
// refresh reaches the caller of a request builder as GraphQLClientError before anything is sent.

#include "core/errors.h"
#include "core/json.h"
#include "service/api/types/records.h"
#include "service/net/blocking_http.h"

#include <functional>
#include <string>

namespace velmor {

class TokenHolder;

// The one failure type of the GraphQL form: a transport failure, a time-out, an HTTP error, an
// answer with errors, an operation error or a refused token refresh. It carries either a text
// or the error entries the service sent (errors()); its text holds every entry's message, since
// callers search it for words ("invalid token", "expired token", ...).
class GraphQLClientError : public Error {
public:
    explicit GraphQLClientError(const std::string& text);
    explicit GraphQLClientError(const char* text) : GraphQLClientError(std::string(text)) {}
    // The service's error entries (a list); the text is made of their messages.
    explicit GraphQLClientError(Json errors);
    const char* kind() const noexcept override { return "GraphQLClientError"; }
    // The entries as the service sent them; an empty list for a text-only error.
    const Json& errors() const { return errors_; }

    // The messages of error entries joined with "; " (an entry without a text "message" is
    // written as compact JSON).
    static std::string text_of(const Json& errors);

private:
    Json errors_ = Json::array();
};

// The GraphQL endpoint of the registered application; GraphQLClientError "Velmor application
// is not registered" without one.
std::string graphql_url();

// Sends one operation (POST {"query", "variables"} as JSON; variables null are sent as {}),
// authorised with the bare token when one is given, and returns the answer's "data" (an empty
// object when it has none). GraphQLClientError on any failure: no answer, time-out, an HTTP
// error status (with the messages of the answer body), an answer that is not JSON, or an answer
// with a non-empty "errors". Blocks the calling thread; callable from any thread but the
// blocking-HTTP network thread. `abort`, once raised, ends the exchange at once with
// TransferAborted in place of any failure.
Json execute_sync(const std::string& query, const Json& variables = nullptr, const std::string& token = {},
                  const AbortToken& abort = {});

// The "data" of an answer body of the endpoint, as execute_sync returns it (an empty object when
// it has none); GraphQLClientError for a body that is not a JSON object or holds a non-empty
// "errors".
Json graphql_answer_data(const QByteArray& body);

// Time-out of one blocking exchange in milliseconds: GRAPHQL_TIMEOUT_MS unless set (the build's
// factor applies to that default, core/time_limits.h).
inline constexpr int GRAPHQL_TIMEOUT_MS = 10000;
void set_graphql_timeout_ms(int ms);
int graphql_timeout_ms();

// Epoch seconds as the refresh reads them: the system clock unless a test installs another
// (null restores it).
using EpochClock = std::function<long long()>;
void set_graphql_epoch_clock(EpochClock clock);
long long graphql_epoch_now();

inline constexpr long long TOKEN_REFRESH_MARGIN_SECONDS = 60;
inline constexpr long long REFRESHED_TOKEN_LIFETIME_SECONDS = 14400;

// True when the token carries a refresh token and an expiry, and now is not earlier than the
// expiry less 60 s (so an expired token is due too).
bool token_refresh_due(const VelmorToken& token, long long now);

// Refreshes the held token when it is due (RefreshToken mutation, blocking): the new access
// token with created = now and expires_at = now + 14400, and the new refresh token when the
// answer has one. Only one refresh of a holder runs at a time: a thread that finds a refresh
// under way waits for it and then sees the fresh token, so two threads asking at once make one
// request. GraphQLClientError when the exchange fails or the service refuses (success false:
// its errors, or "Token refresh failed"); the token is then left as it was.
void refresh_token_if_needed(TokenHolder& token);

// The text of the RefreshToken operation.
extern const char* const REFRESH_TOKEN_MUTATION;

}  // namespace velmor
