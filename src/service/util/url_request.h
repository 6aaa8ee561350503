#pragma once
// The blocking fetch of worker threads: the lap-selection worker fetches a recorded lap's samples
// with it, the catalogues their records and preview images. On the GraphQL form a velmor://
// address is answered by the GraphQL layer instead, so callers need not know the form in use.
//
// Blocks the calling thread (through BlockingHttp: no nested event loop); meant for worker
// threads, never for the GUI thread.

#include "core/errors.h"
#include "core/json.h"
#include "core/time_limits.h"
#include "service/lapdata/lap_data_stream.h"
#include "service/net/blocking_http.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <variant>

namespace velmor {

// Seconds of silence a fetch waits for unless its caller gives another limit (scaled_limit_s
// applies the build's factor, core/time_limits.h).
inline constexpr int DEFAULT_TIMEOUT = 10;

// What a fetch returns: parsed JSON (or the text, as a JSON string, of an "application/json"
// answer that does not parse), the lines of an "application/x-json-stream" answer, or the raw
// bytes of any other answer.
using UrlContent = std::variant<Json, JsonLines, QByteArray>;

// Every failure of a fetch: "Error fetching URL {url}: {cause}".
class FetchError : public RuntimeError {
public:
    using RuntimeError::RuntimeError;
    const char* kind() const noexcept override { return "FetchError"; }
};

// Fetches `url` and returns its content decoded by the media type of the answer's
// "Content-Type" (the part before the first ";", compared exactly). `headers` (a JSON object
// of texts, or null) go with the request; a caller's "Accept-Encoding" is left to the network
// layer, which asks for gzip itself and undoes it. Redirects are followed (at most 30, never
// from https to http); a redirect to another origin drops "Authorization" and "Cookie". A final
// status of 400 to 599, no answer within `timeout` seconds of silence, a TLS failure or an
// address that cannot be requested raises FetchError. `ca_file` names a PEM bundle that replaces
// the system's CA certificates; server certificates are verified in every case.
//
// When the backend is GraphQL and the address's scheme is "velmor", the address goes to the
// GraphQL layer's synchronous execution with the "Authorization" value of `headers` (nullopt
// when absent) as the token, and its result is returned unchanged; its failures raise FetchError
// too. On the REST backend a velmor:// address cannot be requested and raises FetchError.
//
// `abort`, when raised before or during the fetch (any hop, the GraphQL exchanges included),
// ends it at once with FetchError "Error fetching URL {url}: aborted"; a fetch that has
// returned is not affected.
UrlContent synchronous_url_request(const std::string& url, const Json& headers = nullptr,
                                   double timeout = scaled_limit_s(DEFAULT_TIMEOUT),
                                   const std::optional<QString>& ca_file = std::nullopt,
                                   const AbortToken& abort = {});

// What a lap's data address gives: as above, but on the GraphQL form the lap's MCAP container
// as the service sent it (McapLap), never turned into lines.
using LapUrlContent = std::variant<Json, JsonLines, QByteArray, McapLap>;
LapUrlContent synchronous_lap_request(const std::string& url, const Json& headers = nullptr,
                                      double timeout = scaled_limit_s(DEFAULT_TIMEOUT),
                                      const std::optional<QString>& ca_file = std::nullopt,
                                      const AbortToken& abort = {});

// The text of the cause of an abandoned fetch ("aborted").
inline constexpr const char* FETCH_ABORTED = "aborted";

// The GraphQL layer's synchronous execution of a GET of a velmor:// address: given the address
// and the "Authorization" value as the caller passed it (a leading "Bearer " included), it
// returns the mapped result (a lap's data address: its MCAP container, which
// synchronous_url_request turns into lap-data lines) or raises; the caller's abort token goes to
// every exchange it makes. Installed by the GraphQL layer; until then such a fetch fails.
using CompatSyncContent = std::variant<Json, JsonLines, McapLap>;
using CompatSyncExecutor = std::function<CompatSyncContent(const std::string& url, const std::optional<std::string>& token,
                                                           const AbortToken& abort)>;
void set_compat_sync_executor(CompatSyncExecutor executor);

}  // namespace velmor
