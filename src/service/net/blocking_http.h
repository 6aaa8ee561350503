#pragma once
// Blocking HTTP for code that must wait for an answer: the backend probe, the blocking URL
// request, the GraphQL client's operations and the log upload. Every transfer runs on one
// dedicated network thread (a SerialWorker named "BlockingHttp", stopped when the application
// object goes) with its own QNetworkAccessManager; the calling thread waits for the result on a
// future, so no nested event loop ever runs on the caller's thread.
//
// Callable from any thread (the GUI thread included) except the network thread itself, where a
// blocking wait could never end: such a call raises RuntimeError. An application object must
// exist. TLS is verified against Qt's default CA bundle; verification is never turned off. A
// request in clear text to a host elsewhere is refused before anything is sent
// (refuse_request_to in address_rules.h).

#include "core/errors.h"
#include "core/json.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QIODevice;
class QNetworkReply;
class QNetworkRequest;

namespace velmor {

// A caller's flag that abandons the blocking transfers given it: once raised (from any thread)
// each of them ends at its next check, without waiting for the server. Empty: never abandoned.
using AbortToken = std::shared_ptr<const std::atomic<bool>>;
inline bool abort_raised(const AbortToken& abort) { return abort && abort->load(); }

// Raised by a blocking exchange that its caller abandoned through its abort token.
class TransferAborted : public RuntimeError {
public:
    using RuntimeError::RuntimeError;
    const char* kind() const noexcept override { return "TransferAborted"; }
};

// Header fields as a JSON object from name to text value, in insertion order. Request headers
// are sent in that order; response headers keep the names as the server wrote them (a repeated
// header is joined with ", "). Look names up with header_value(), which ignores case.
using Headers = Json;

// The value of a header by name, ignoring case; nullopt when absent or not text.
std::optional<std::string> header_value(const Headers& headers, std::string_view name);

// Why a transfer ended without an answer.
enum class HttpError {
    None,              // an answer arrived (whatever its status)
    Timeout,           // no progress within the time-out
    ConnectionRefused, // nothing listens at the address
    HostNotFound,      // the name does not resolve
    Tls,               // the TLS handshake or the certificate check failed
    InvalidUrl,        // the address cannot be requested (empty, relative, unknown scheme)
    Insecure,          // clear text to a host elsewhere (address_rules.h): nothing was sent
    ForeignOrigin,     // the credentials would reach another origin than the service's: not sent
    Io,                // a file body could not be read
    TooLarge,          // the answer was larger than the limit of its kind (input_limits.h)
    Other,             // any other network failure
};

// Short name of an error kind: "timeout", "connection_refused", "host_not_found", "tls",
// "invalid_url", "insecure", "foreign_origin", "io", "too_large", "network"; "" for None.
const char* http_error_name(HttpError error);

// True for a QNetworkReply::NetworkError that broke the transfer itself (the connection, a
// proxy, the time-out, a garbled answer), as opposed to the errors Qt derives from an HTTP error
// status. A transfer that ended so is no answer, whatever status arrived first: the body may be
// cut short.
bool is_transfer_error(int network_code);
// Why a finished reply is no whole answer: the text of its transfer error, or "The answer
// broke off after <received> of <announced> bytes" when fewer bytes arrived than its
// Content-Length announced (Qt reports only the status's error then; it drops Content-Length
// where it decompresses a body); nullopt for a whole answer. received: the body's size.
std::optional<std::string> transfer_broke_off(const QNetworkReply& reply, qint64 received);

struct HttpResult {
    int status = 0;        // HTTP status; 0 when no (whole) answer arrived
    Headers headers = Json::object();
    QByteArray body;
    HttpError error = HttpError::None;
    std::string error_text;  // human-readable cause when error != None
    int network_code = 0;    // QNetworkReply::NetworkError of the failure (0 when answered)

    // True when a whole answer arrived; an HTTP error status still counts as an answer.
    bool answered() const { return error == HttpError::None; }
    std::optional<std::string> header(std::string_view name) const { return header_value(headers, name); }
    // The media type of the answer: the "content-type" value before any ";", trimmed and in
    // lower case ("" when absent).
    std::string media_type() const;
};

struct HttpRequestSpec {
    std::string method = "GET";
    QUrl url;
    Headers headers = Json::object();
    QByteArray body;
    // A file sent as the body, read from disk in pieces as the transfer goes (takes the place
    // of body when set).
    QString body_file;
    // A device sent as the body (takes the place of body and body_file when set): made on the
    // network thread, which reads it and deletes it when the transfer ends. A device that is
    // not sequential is sent with its size as Content-Length and may be rewound (seek(0)) for a
    // second attempt. A failed read (readData returns -1) ends the transfer.
    std::function<QIODevice*()> body_device;
    // Time-out in milliseconds: the transfer ends with HttpError::Timeout when no byte moves
    // for that long (connection set-up included). With a body file or device a byte moves when
    // the connection takes one from the body (its position moves, as fast as the socket
    // accepts data) or one of the answer arrives; Qt's own progress is not waited for.
    int timeout_ms = 10000;
    // Asked every 100 ms on the network thread while the transfer runs; true aborts it (the
    // result is then HttpError::Other, "Operation canceled"). Keep it short and thread-safe.
    std::function<bool()> abort_requested;
    // When above 0: the transfer ends with HttpError::Timeout when the connection has not taken
    // a byte of the request, nor given one of the answer, within this many milliseconds.
    int connect_timeout_ms = 0;
    // Follow redirects, each to a secure address (is_secure_address) and, for a request that
    // carries an "Authorization" header, to the same origin only; another redirect ends the
    // transfer as Insecure or ForeignOrigin. Off: a 3xx is the answer.
    bool follow_redirects = false;
    // Upload progress (bytes sent, bytes in total), called on the network thread. Keep it short
    // and thread-safe.
    std::function<void(std::int64_t sent, std::int64_t total)> upload_progress;
    // When above 0: the largest answer taken, in place of MAX_REST_BODY_BYTES (a larger one ends
    // the transfer as HttpError::TooLarge).
    std::int64_t max_answer_bytes = 0;
    // A PEM bundle whose certificates replace the default CA certificates of an https request
    // (empty: the defaults). A bundle that cannot be read fails the request as HttpError::Tls.
    QString ca_file;
};

// True for a transfer that ended because its abort token was raised (not by its time-out or
// another failure that came at the same moment).
inline bool ended_by_abort(const HttpResult& result, const AbortToken& abort) {
    return result.error == HttpError::Other && abort_raised(abort);
}

// Refuses an answer larger than max_bytes: once the reply's Content-Length or the bytes it holds
// pass max_bytes, calls on_refused and aborts the reply (which then finishes at once). The
// transport and BlockingHttp watch every answer with MAX_REST_BODY_BYTES.
void limit_answer_size(QNetworkReply* reply, std::int64_t max_bytes, std::function<void()> on_refused);
// Sets headers (name: text, anything else as JSON) on request, but for "Accept-Encoding": the
// network layer asks for the compressions it undoes and hands on the decoded body (bounded by
// the answer's size limit like any other); a caller's own value would leave it compressed.
void set_request_headers(QNetworkRequest& request, const Headers& headers);
// The failure text of an answer below 400 whose body could not be read (a compressed body
// that does not decode or decodes beyond the network layer's bound); nullopt else.
std::optional<std::string> answer_not_decoded(const QNetworkReply& reply);
// The error text of an answer refused for its size: "The answer is larger than 64 MiB".
std::string answer_too_large_text(std::int64_t max_bytes);

class BlockingHttp {
public:
    // Sends the request and waits for its end. HTTP error statuses do not throw; a failure to
    // answer is reported in the result, and so is an answer larger than MAX_REST_BODY_BYTES
    // (HttpError::TooLarge). A request with an "Authorization" header goes only where the
    // credential rule allows (refuse_credentials_to), any other only to a secure address; a
    // refused one ends as a failure without a byte sent. Raises RuntimeError when called on
    // the network thread or without an application object.
    static HttpResult request(const HttpRequestSpec& spec);

    static HttpResult get(const QUrl& url, const Headers& headers = Json::object(),
                          int timeout_ms = 10000, bool follow_redirects = false);
    static HttpResult post(const QUrl& url, const QByteArray& body,
                           const Headers& headers = Json::object(), int timeout_ms = 10000);
    static HttpResult put(const QUrl& url, const QByteArray& body,
                          const Headers& headers = Json::object(), int timeout_ms = 10000);
    // PUT of a file's contents, streamed from disk, with upload progress on the network thread.
    static HttpResult put_file(const QUrl& url, const QString& path,
                               const Headers& headers = Json::object(), int timeout_ms = 60000,
                               std::function<void(std::int64_t, std::int64_t)> progress = {});

    // True on the network thread (where the blocking calls are refused).
    static bool on_network_thread();
};

}  // namespace velmor
