/*
 * Runs HTTP requests on one network thread while the calling thread waits for the result.
 * BlockingHttp::request checks the address, wraps the spec in a Job with a promise and posts it;
 * NetWorker::start then sends it through Qt's access manager or, for a seekable body device
 * without redirects, through a BodyUpload on its own socket. Both paths end in Job::finish, which
 * fulfils the promise once, and a job that is dropped is finished by its destructor. The callbacks
 * in the spec run on the network thread while the caller is blocked.
 */
#include "service/net/blocking_http.h"

#include "core/errors.h"
#include "core/log.h"
#include "core/serial_worker.h"
#include "core/text.h"
#include "service/api/registration.h"
#include "service/net/address_rules.h"

#include <QCoreApplication>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <future>
#include <set>

namespace velmor {

// Finds a header whatever the case of its name. A matching entry that is not a string counts as
// absent and ends the search: {"Accept": 5} gives nullopt for "accept".
std::optional<std::string> header_value(const Headers& headers, std::string_view name) {
    if (!headers.is_object()) return std::nullopt;
    const QByteArray wanted = QByteArray(name.data(), qsizetype(name.size())).toLower();
    for (const auto& [key, value] : headers.items()) {
        if (QByteArray::fromStdString(key).toLower() == wanted) {
            if (value.is_string()) return value.get<std::string>();
            return std::nullopt;
        }
    }
    return std::nullopt;
}

const char* http_error_name(HttpError error) {
    switch (error) {
        case HttpError::None: return "";
        case HttpError::Timeout: return "timeout";
        case HttpError::ConnectionRefused: return "connection_refused";
        case HttpError::HostNotFound: return "host_not_found";
        case HttpError::Tls: return "tls";
        case HttpError::InvalidUrl: return "invalid_url";
        case HttpError::Insecure: return "insecure";
        case HttpError::ForeignOrigin: return "foreign_origin";
        case HttpError::Io: return "io";
        case HttpError::TooLarge: return "too_large";
        case HttpError::Other: return "network";
    }
    // Reached only by a value outside the cases above. The switch has no default, so a compiler
    // can warn when an enumerator is added without a name.
    return "network";
}

bool is_transfer_error(int network_code) {
    // 1-99 the connection, 101-199 a proxy (but 407, an answer of the server), 399 a broken
    // answer. 201-299 and 401-499 are derived from the status; 301 and 302 too (an unknown scheme
    // never got a status, and 302 is what Qt makes of a 400).
    if (network_code == QNetworkReply::ProxyAuthenticationRequiredError) return false;
    // For example 5 (cancelled) is a transfer error, while 203 (a 404 answer) is not: there the
    // server did answer.
    return (network_code > 0 && network_code < 200) || network_code == QNetworkReply::ProtocolFailure;
}

// Returns the reason when the answer is incomplete, else nullopt. received is the number of body
// bytes the caller has read, so the body must be read first. With "Content-Length: 1000" and 600
// bytes received the second test reports the break; without a readable length only Qt's own error
// can tell.
std::optional<std::string> transfer_broke_off(const QNetworkReply& reply, qint64 received) {
    if (is_transfer_error(reply.error())) return reply.errorString().toStdString();
    bool known = false;
    const qint64 announced = reply.rawHeader("Content-Length").trimmed().toLongLong(&known);
    if (known && received < announced)
        return format("The answer broke off after {} of {} bytes", received, announced);
    return std::nullopt;
}

std::optional<std::string> answer_not_decoded(const QNetworkReply& reply) {
    // An error status sets an error of its own; below 400 an error is the body's (a compressed
    // body that does not decode, or decodes far beyond its size: a compression bomb).
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply.error() == QNetworkReply::NoError || status >= 400) return std::nullopt;
    return format("The answer could not be read: {}", reply.errorString().toStdString());
}

// Watches a reply from its first headers on and refuses it once, either by the announced length,
// before the body arrives, or by the bytes held, for an answer that announces none. The held bytes
// are counted with bytesAvailable, so the caller must leave the body unread until the reply has
// finished. on_refused runs before the abort, so a finished handler already sees what it recorded.
void limit_answer_size(QNetworkReply* reply, std::int64_t max_bytes, std::function<void()> on_refused) {
    struct Watch {
        std::function<void()> on_refused;
        bool refused = false;
    };
    // Shared because the check is copied into two connections, which must see the same refused
    // flag.
    auto watch = std::make_shared<Watch>(Watch{std::move(on_refused)});
    auto check = [reply, max_bytes, watch] {
        if (watch->refused) return;
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if ((length.isValid() && length.toLongLong() > max_bytes) || reply->bytesAvailable() > max_bytes) {
            watch->refused = true;
            if (watch->on_refused) watch->on_refused();
            // Aborted from the event loop: the reply may be inside its own signal here.
            QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
        }
    };
    // The network thread stops reading once the reply holds about this much, so that it never
    // buffers far more than the limit while this thread is busy. A quarter above the limit: Qt
    // stops near the size, not exactly at it, and the check must see the limit passed. Set now
    // and again once the headers are in (Qt hands a new size on only to a live connection).
    const qint64 buffer_size = max_bytes + max_bytes / 4;
    reply->setReadBufferSize(buffer_size);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply,
                     [reply, buffer_size] { reply->setReadBufferSize(buffer_size); });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, check);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, check);
}

void set_request_headers(QNetworkRequest& request, const Headers& headers) {
    if (!headers.is_object()) return;
    for (const auto& [name, value] : headers.items()) {
        // Qt decompresses an answer by itself only when the request sets no Accept-Encoding of its
        // own; passing the caller's value on would leave the body compressed.
        if (QString::fromStdString(name).compare(QLatin1String("Accept-Encoding"), Qt::CaseInsensitive) == 0) continue;
        // A value that is not a string is sent as its JSON text, so 5 becomes "5" and true becomes
        // "true".
        const std::string text = value.is_string() ? value.get<std::string>() : value.dump();
        request.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(text));
    }
}

std::string answer_too_large_text(std::int64_t max_bytes) {
    // 8388608 reads as "8 MiB"; a limit that is no whole number of MiB, such as 1500, is given in
    // bytes.
    return max_bytes % (1024 * 1024) == 0 ? format("The answer is larger than {} MiB", max_bytes / (1024 * 1024))
                                          : format("The answer is larger than {} bytes", max_bytes);
}

// Reduces the Content-Type to its bare type: "Text/HTML; charset=utf-8" gives "text/html". Without
// the header the result is "".
std::string HttpResult::media_type() const {
    const auto value = header("content-type");
    if (!value) return {};
    QByteArray type = QByteArray::fromStdString(*value);
    const qsizetype semicolon = type.indexOf(';');
    if (semicolon >= 0) type.truncate(semicolon);
    return type.trimmed().toLower().toStdString();
}

namespace {

// Builds a result that carries an error and no answer. code is Qt's network error number, or 0
// where none applies, such as a body file that cannot be opened.
HttpResult failure(HttpError error, std::string text, int code = 0) {
    HttpResult result;
    result.error = error;
    result.error_text = std::move(text);
    result.network_code = code;
    return result;
}

HttpResult shut_down() { return failure(HttpError::Other, "Network thread shut down"); }

// One request on its way between the threads. The caller keeps only the future; whoever holds the
// last reference on the network side decides when the wait ends at the latest.
struct Job {
    HttpRequestSpec spec;
    std::promise<HttpResult> promise;
    bool done = false;

    // A job that goes unanswered (dropped when the network thread stopped) ends as a failure, so
    // that no caller waits for ever.
    ~Job() { finish(shut_down()); }

    void finish(HttpResult result) {
        // A second set_value on a promise throws. Later calls do happen, for instance when a
        // refused redirect finishes the job and the aborted reply then reports its own end, so the
        // first result stands.
        if (done) return;
        done = true;
        promise.set_value(std::move(result));
    }
};

HttpError classify(QNetworkReply::NetworkError code) {
    switch (code) {
        // The transfer time-out is the one thing that aborts our replies.
        case QNetworkReply::OperationCanceledError:
        case QNetworkReply::TimeoutError: return HttpError::Timeout;
        case QNetworkReply::ConnectionRefusedError: return HttpError::ConnectionRefused;
        case QNetworkReply::HostNotFoundError: return HttpError::HostNotFound;
        case QNetworkReply::SslHandshakeFailedError: return HttpError::Tls;
        case QNetworkReply::ProtocolUnknownError:
        case QNetworkReply::ProtocolInvalidOperationError: return HttpError::InvalidUrl;
        // The exact Qt number is not lost for codes without a kind of their own: the callers of
        // classify store it in network_code.
        default: return HttpError::Other;
    }
}

// Puts the certificates of a PEM bundle in place of the configuration's CA certificates; false
// when the file holds none.
bool use_ca_bundle(QSslConfiguration& ssl, const QString& path) {
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(path, QSsl::Pem);
    // A missing or unreadable file gives an empty list as well. The caller then fails the request
    // instead of falling back on the system's certificates.
    if (certificates.isEmpty()) return false;
    ssl.setCaCertificates(certificates);
    return true;
}

Headers reply_headers(const QNetworkReply* reply) {
    Headers headers = Json::object();
    // fromUtf8 replaces invalid bytes, so the JSON object holds valid UTF-8 even when the server
    // sends something else in a header.
    for (const auto& [name, value] : reply->rawHeaderPairs())
        headers[name.toStdString()] = QString::fromUtf8(value).toStdString();
    return headers;
}

// A request whose body is a file or device, sent over a connection of its own instead of the
// access manager: Qt's progress stands still while a slow link drains a full send buffer, and
// the access manager hides its socket. Here the socket's send buffer is kept small, the body is
// fed as the socket takes it, and a stall is judged by the bytes the socket accepted (and the
// answer's bytes): a link that moves slowly but steadily never times out. HTTP/1.1, one request,
// "Connection: close"; the answer by Content-Length, chunked or up to the close.
class BodyUpload : public QObject {
public:
    static constexpr qint64 SEND_BUFFER = 64 * 1024;  // the kernel's and ours

    // Takes ownership of body and starts connecting at once. The signals are connected before the
    // connection is started, so none is missed, and the object deletes itself in end().
    BodyUpload(std::shared_ptr<Job> job, QIODevice* body, QSslConfiguration ssl, QObject* parent)
        : QObject(parent), job_(std::move(job)), body_(body) {
        body_->setParent(this);
        const QUrl& url = job_->spec.url;
        const bool tls = url.scheme() == QLatin1String("https");
        if (tls) {
            auto* socket = new QSslSocket(this);
            socket->setSslConfiguration(ssl);
            socket_ = socket;
            // For TLS the head waits for encrypted, not for connected: the request and its headers
            // must not be written before the handshake has finished.
            connect(socket, &QSslSocket::encrypted, this, &BodyUpload::send_head);
        } else {
            socket_ = new QTcpSocket(this);
            connect(socket_, &QTcpSocket::connected, this, &BodyUpload::send_head);
        }
        connect(socket_, &QTcpSocket::bytesWritten, this, &BodyUpload::written);
        connect(socket_, &QTcpSocket::readyRead, this, &BodyUpload::read_answer);
        connect(socket_, &QTcpSocket::disconnected, this, &BodyUpload::closed);
        connect(socket_, &QTcpSocket::errorOccurred, this, &BodyUpload::socket_failed);
        // Started before the connection, so that the name lookup, the connection and the TLS
        // handshake count towards the connect time-out.
        quiet_.start();
        auto* watch = new QTimer(this);
        connect(watch, &QTimer::timeout, this, &BodyUpload::tick);
        // The limits are checked about eight times per time-out, but at least every 100 ms and at
        // most every 10 ms: 400 ms gives a 50 ms period, 30000 ms gives 100 ms.
        watch->start(std::clamp(job_->spec.timeout_ms / 8, 10, 100));
        const quint16 port = quint16(url.port(tls ? 443 : 80));
        if (tls)
            static_cast<QSslSocket*>(socket_)->connectToHostEncrypted(url.host(), port);
        else
            socket_->connectToHost(url.host(), port);
    }

private:
    void send_head() {
        // With a large kernel buffer, bytes would count as written long before the link carried
        // them, and both the progress and the stall check would lose their meaning.
        socket_->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, int(SEND_BUFFER));
        const HttpRequestSpec& spec = job_->spec;
        const QUrl& url = spec.url;
        QByteArray target = url.path(QUrl::FullyEncoded).toUtf8();
        if (target.isEmpty()) target = "/";
        if (url.hasQuery()) target += "?" + url.query(QUrl::FullyEncoded).toUtf8();
        QByteArray host = url.host(QUrl::FullyEncoded).toUtf8();
        // An IPv6 address needs brackets in the Host header, or its colons would run into the
        // port.
        if (host.contains(':')) host = "[" + host + "]";
        // port() is -1 when the address names none; the Host header then leaves the scheme's
        // default out.
        if (url.port() > 0) host += ":" + QByteArray::number(url.port());
        // The size is fixed here because it is announced as Content-Length. feed() never reads
        // past it, so a file that grows during the upload does not break the framing.
        total_ = body_->size();
        QByteArray head = QByteArray::fromStdString(spec.method) + " " + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
        if (spec.headers.is_object()) {
            for (const auto& [name, value] : spec.headers.items()) {
                const QByteArray lower = QByteArray::fromStdString(name).toLower();
                // These four describe the connection and the framing, which this class settles
                // itself. A caller's copy would repeat or contradict the lines written here.
                if (lower == "host" || lower == "content-length" || lower == "connection" ||
                    lower == "transfer-encoding")
                    continue;
                const std::string text = value.is_string() ? value.get<std::string>() : value.dump();
                head += QByteArray::fromStdString(name) + ": " + QByteArray::fromStdString(text) + "\r\n";
            }
        }
        head += "Content-Length: " + QByteArray::number(total_) + "\r\nConnection: close\r\n\r\n";
        // Kept so that written() can tell the body's bytes from the head's, which pass through the
        // same counter.
        head_bytes_ = head.size();
        socket_->write(head);
        feed();
    }

    // Keeps a little of the body queued on the socket, no more.
    void feed() {
        // Tops the queue up whenever it falls below 64 KiB. For a body of 100000 bytes the first
        // piece is 65536 and fills the queue; the other 34464 follow from written() once enough
        // has drained. This way a large file is never held in memory as a whole.
        while (!ended_ && fed_ < total_ && socket_->bytesToWrite() < SEND_BUFFER) {
            const QByteArray piece = body_->read(std::min<qint64>(SEND_BUFFER, total_ - fed_));
            // Nothing was read although bytes are still owed: the read failed or the body shrank.
            // The announced length can no longer be met, so the request is given up.
            if (piece.isEmpty()) {
                end(failure(HttpError::Io, body_->errorString().isEmpty() ? std::string("The body ended early")
                                                                          : body_->errorString().toStdString()));
                return;
            }
            fed_ += piece.size();
            socket_->write(piece);
        }
    }

    // Called as the socket takes bytes; this is what drives the upload, since each call feeds the
    // next piece. Every call also restarts the stall clock.
    void written(qint64 n) {
        quiet_.restart();
        moved_ = true;
        accepted_ += n;
        // With a head of 300 bytes, 65836 accepted bytes mean 65536 of the body. While only the
        // head is moving the difference is negative and counts as 0, and no progress is reported.
        const qint64 body_sent = std::max<qint64>(0, accepted_ - head_bytes_);
        if (job_->spec.upload_progress && body_sent > 0) {
            // The callback is the caller's code, but it runs inside a slot on the network thread.
            // An exception must not travel into Qt's event loop, and a failed progress display
            // does not stop the upload.
            try {
                job_->spec.upload_progress(body_sent, total_);
            } catch (...) {
                log_error("BlockingHttp: progress callback failed");
            }
        }
        feed();
    }

    // Parses as much of the answer as has arrived and returns when more is needed, so it may be
    // called with any fragment. It does not wait for the body to be sent: a server that answers
    // early, say with a 413, ends the upload.
    void read_answer() {
        quiet_.restart();
        moved_ = true;
        in_ += socket_->readAll();
        // The 64 KiB leave room for the head. The test comes before the parsing, so that a host
        // that never ends its head cannot fill the memory.
        if (in_.size() > MAX_REST_BODY_BYTES + 64 * 1024) {
            end(failure(HttpError::TooLarge, answer_too_large_text(MAX_REST_BODY_BYTES),
                        int(QNetworkReply::OperationCanceledError)));
            return;
        }
        // A loop, because interim answers have heads of their own. Each head is cut from in_
        // before the next is looked for, and what remains after the final one is the start of the
        // body.
        while (!head_done_) {
            const qsizetype end_of_head = in_.indexOf("\r\n\r\n");
            if (end_of_head < 0) return;
            const QList<QByteArray> lines = in_.left(end_of_head).split('\n');
            in_.remove(0, end_of_head + 4);
            // "HTTP/1.1 200 OK" gives "200" as the second part. value() returns an empty array for
            // a missing part, so a broken line fails the test below instead of reading out of
            // range.
            const QList<QByteArray> status_line = lines.value(0).trimmed().split(' ');
            bool ok = false;
            const int status = status_line.value(1).toInt(&ok);
            if (!status_line.value(0).startsWith("HTTP/1.") || !ok || status < 100) {
                end(failure(HttpError::Other, "The host's answer is no HTTP", int(QNetworkReply::ProtocolFailure)));
                return;
            }
            if (status < 200) continue;  // 100 Continue and the like: the answer comes after
            result_.status = status;
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const QByteArray line = lines[i].trimmed();
                const qsizetype colon = line.indexOf(':');
                if (colon <= 0) continue;
                const std::string name = line.left(colon).trimmed().toStdString();
                const std::string value = line.mid(colon + 1).trimmed().toStdString();
                // A header that is repeated becomes one entry with its values joined: two lines
                // with "a" and "b" give "a, b".
                const auto known = header_value(result_.headers, name);
                result_.headers[name] = known ? *known + ", " + value : value;
            }
            head_done_ = true;
            if (const auto length = header_value(result_.headers, "Content-Length")) {
                bool number = false;
                content_length_ = QByteArray::fromStdString(*length).toLongLong(&number);
                // A length that is no number or is negative counts as not given, which leaves the
                // close of the connection to mark the end of the body.
                if (!number || content_length_ < 0) content_length_ = -1;
            }
            const auto coding = header_value(result_.headers, "Transfer-Encoding");
            chunked_ = coding && QByteArray::fromStdString(*coding).toLower().contains("chunked");
            // An answer that announces too much is refused before its body is collected.
            if (content_length_ > MAX_REST_BODY_BYTES) {
                end(failure(HttpError::TooLarge, answer_too_large_text(MAX_REST_BODY_BYTES),
                            int(QNetworkReply::OperationCanceledError)));
                return;
            }
        }
        // Chunked framing takes precedence over a Content-Length, as HTTP/1.1 demands when both
        // are present.
        if (chunked_) {
            read_chunks();
        } else if (content_length_ >= 0 && in_.size() >= content_length_) {
            // Bytes beyond the announced length are cut off; they do not belong to this answer.
            result_.body = in_.left(content_length_);
            end(std::move(result_));
        }
    }

    // Decodes the chunks that are complete. chunk_at_ is the start of the next size line in in_
    // and survives between calls, so an incomplete chunk is simply tried again when more bytes
    // arrive. For "5\r\nhello\r\n0\r\n\r\n" the first size line ends at 1, the chunk takes up to 1
    // + 2 + 5 + 2 = 10, and the size 0 found at 10 ends the body.
    void read_chunks() {
        for (;;) {
            const qsizetype line_end = in_.indexOf("\r\n", chunk_at_);
            if (line_end < 0) return;
            bool ok = false;
            // The size is hexadecimal and may be followed by extensions after a semicolon:
            // "1a;x=1" means 26 bytes.
            const qint64 size = in_.mid(chunk_at_, line_end - chunk_at_).split(';').value(0).trimmed().toLongLong(&ok, 16);
            if (!ok || size < 0) {
                end(failure(HttpError::Other, "The host's answer has a bad chunk", int(QNetworkReply::ProtocolFailure)));
                return;
            }
            if (size == 0) {
                result_.body = std::move(chunked_body_);
                end(std::move(result_));
                return;
            }
            if (in_.size() < line_end + 2 + size + 2) return;
            chunked_body_ += in_.mid(line_end + 2, size);
            chunk_at_ = line_end + 2 + size + 2;
        }
    }

    void closed() {
        if (ended_) return;
        // The socket may still hold bytes that were not yet read when the connection closed; they
        // can complete the answer, in which case end() has already run on return.
        read_answer();
        if (ended_) return;
        // With neither a length nor chunks, the close itself marks the end of the body. In the
        // other cases it came too early and the answer is a failure.
        if (head_done_ && content_length_ < 0 && !chunked_) {
            result_.body = std::move(in_);
            end(std::move(result_));
            return;
        }
        end(failure(HttpError::Other,
                    head_done_ ? format("The answer broke off after {} bytes", in_.size())
                               : std::string("The host closed the connection without an answer"),
                    int(QNetworkReply::RemoteHostClosedError)));
    }

    void socket_failed(QAbstractSocket::SocketError error) {
        // The host's close is reported as an error even after a complete answer that runs up to
        // the close, so it must not fail the request here.
        if (ended_ || error == QAbstractSocket::RemoteHostClosedError) return;  // closed() decides
        HttpError kind = HttpError::Other;
        QNetworkReply::NetworkError code = QNetworkReply::UnknownNetworkError;
        switch (error) {
            case QAbstractSocket::ConnectionRefusedError:
                kind = HttpError::ConnectionRefused;
                code = QNetworkReply::ConnectionRefusedError;
                break;
            case QAbstractSocket::HostNotFoundError:
                kind = HttpError::HostNotFound;
                code = QNetworkReply::HostNotFoundError;
                break;
            // A certificate that does not pass verification ends up here as well, since Qt then
            // gives up the handshake.
            case QAbstractSocket::SslHandshakeFailedError:
                kind = HttpError::Tls;
                code = QNetworkReply::SslHandshakeFailedError;
                break;
            default: break;
        }
        end(failure(kind, socket_->errorString().toStdString(), int(code)));
    }

    // Checks the caller's wish to stop first, then the limits. The connect limit applies only
    // until the first byte has moved; after that only the stall limit counts, measured from the
    // last byte and not from the start. A limit of 0 switches its check off.
    void tick() {
        if (ended_) return;
        const HttpRequestSpec& spec = job_->spec;
        if (spec.abort_requested && spec.abort_requested()) {
            end(failure(HttpError::Other, "Operation canceled", int(QNetworkReply::OperationCanceledError)));
        } else if (!moved_ && spec.connect_timeout_ms > 0 && quiet_.elapsed() >= spec.connect_timeout_ms) {
            end(failure(HttpError::Timeout,
                        format("No connection to {} within {} ms", origin_of(spec.url), spec.connect_timeout_ms),
                        int(QNetworkReply::TimeoutError)));
        } else if (spec.timeout_ms > 0 && quiet_.elapsed() >= spec.timeout_ms) {
            end(failure(HttpError::Timeout, format("No data moved for {} ms", spec.timeout_ms),
                        int(QNetworkReply::TimeoutError)));
        }
    }

    // The one way out of an upload. ended_ is set and the signals are cut before abort(), because
    // abort() may emit signals at once and they would lead back here. Destruction is deferred,
    // since this often runs inside a signal of the socket that the object owns. Callers must
    // return without touching the request further.
    void end(HttpResult result) {
        if (ended_) return;
        ended_ = true;
        socket_->disconnect(this);
        socket_->abort();
        job_->finish(std::move(result));
        deleteLater();
    }

    std::shared_ptr<Job> job_;
    QIODevice* body_;
    QTcpSocket* socket_ = nullptr;
    QElapsedTimer quiet_;  // since a byte last moved either way
    // Decides between the two time-outs in tick(): false means that the connection has not carried
    // anything yet.
    bool moved_ = false;
    bool ended_ = false;
    qint64 total_ = 0;
    // Body bytes handed to the socket. accepted_ instead counts what the socket has passed on, the
    // head included, so the two are not comparable directly.
    qint64 fed_ = 0;
    qint64 head_bytes_ = 0;
    qint64 accepted_ = 0;
    QByteArray in_;
    bool head_done_ = false;
    // -1 stands for no usable length; 0 is a real length and completes the answer without a body.
    qint64 content_length_ = -1;
    bool chunked_ = false;
    qsizetype chunk_at_ = 0;
    QByteArray chunked_body_;
    HttpResult result_;
};

// Lives on the network thread (a child of its context) and owns its access manager and the
// replies in flight.
class NetWorker : public QObject {
public:
    explicit NetWorker(QObject* parent) : QObject(parent), nam_(new QNetworkAccessManager(this)) {}

    ~NetWorker() override {
        // Replies still running when the thread shuts down end as failures.
        for (const auto& job : pending_) job->finish(shut_down());
    }

    // Runs on the network thread. It either finishes the job at once, when the certificates or the
    // body cannot be had, or hands it to a BodyUpload or to the access manager. The address has
    // already been checked by BlockingHttp::request.
    void start(const std::shared_ptr<Job>& job) {
        const HttpRequestSpec& spec = job->spec;
        QNetworkRequest request(spec.url);
        request.setTransferTimeout(spec.timeout_ms);
        // With the user-verified policy Qt stops at each redirect until redirectAllowed is
        // emitted, which gives the handler below its say. With the manual policy the redirect
        // answer itself is the result.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             spec.follow_redirects ? QNetworkRequest::UserVerifiedRedirectPolicy
                                                   : QNetworkRequest::ManualRedirectPolicy);
        if (spec.url.scheme() == QLatin1String("https")) {
            QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
            ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
            if (!spec.ca_file.isEmpty() && !use_ca_bundle(ssl, spec.ca_file)) {
                job->finish(failure(HttpError::Tls, format("Cannot read the CA bundle {}", spec.ca_file)));
                return;
            }
            request.setSslConfiguration(ssl);
        }
        set_request_headers(request, spec.headers);

        QIODevice* device = nullptr;
        if (spec.body_device) {
            // The device is made here and not by the caller, so that it belongs to the thread that
            // reads it and can be given a parent there.
            device = spec.body_device();
            if (!device) {
                job->finish(failure(HttpError::Io, "No body to send"));
                return;
            }
            // Only a device that can seek knows its full size. For a sequential one the caller may
            // name the length in the headers, and a length the caller gave is left alone.
            if (!device->isSequential() && !header_value(spec.headers, "Content-Length"))
                request.setHeader(QNetworkRequest::ContentLengthHeader, device->size());
        } else if (!spec.body_file.isEmpty()) {
            auto* file = new QFile(spec.body_file);
            if (!file->open(QIODevice::ReadOnly)) {
                const std::string text = format("Cannot read {}: {}", spec.body_file,
                                                file->errorString());
                delete file;
                job->finish(failure(HttpError::Io, text));
                return;
            }
            request.setHeader(QNetworkRequest::ContentLengthHeader, file->size());
            device = file;
        }

        // BodyUpload needs a body of known size and does not follow redirects, so the other cases
        // stay with the access manager.
        if (device && !device->isSequential() && !spec.follow_redirects) {
            // Deletes itself (and the body) once it has finished the job.
            new BodyUpload(job, device, request.sslConfiguration(), this);
            return;
        }
        const QByteArray verb = QByteArray::fromStdString(spec.method);
        QNetworkReply* reply = device ? nam_->sendCustomRequest(request, verb, device)
                                      : nam_->sendCustomRequest(request, verb, spec.body);
        // The body must live as long as the reply reads from it; as its child it is deleted
        // together with it.
        if (device) device->setParent(reply);
        pending_.insert(job);
        auto too_large = std::make_shared<bool>(false);
        // A limit of 0 or less in the spec means the general limit.
        const std::int64_t max_bytes = spec.max_answer_bytes > 0 ? spec.max_answer_bytes : MAX_REST_BODY_BYTES;
        limit_answer_size(reply, max_bytes, [too_large] { *too_large = true; });

        auto connect_timed_out = std::make_shared<bool>(false);
        if (spec.connect_timeout_ms > 0) {
            // Stopped by the first byte that moves either way.
            auto* watchdog = new QTimer(reply);
            watchdog->setSingleShot(true);
            // The flag is set before abort(), because abort() makes the reply finish at once and
            // the finished handler reads the flag to tell this time-out from other ends.
            QObject::connect(watchdog, &QTimer::timeout, reply, [reply, connect_timed_out] {
                *connect_timed_out = true;
                reply->abort();
            });
            auto moved = [watchdog] { watchdog->stop(); };
            QObject::connect(reply, &QNetworkReply::uploadProgress, watchdog,
                             [moved](qint64 sent, qint64) { if (sent > 0) moved(); });
            QObject::connect(reply, &QNetworkReply::metaDataChanged, watchdog, moved);
            watchdog->start(spec.connect_timeout_ms);
        }
        auto aborted = std::make_shared<bool>(false);
        if (spec.abort_requested) {
            // A child of the reply, so the polling ends with it. An abort request is noticed
            // within about 100 ms.
            auto* poll = new QTimer(reply);
            QObject::connect(poll, &QTimer::timeout, reply, [job, reply, aborted] {
                if (*aborted || !job->spec.abort_requested()) return;
                *aborted = true;
                reply->abort();
            });
            poll->start(100);
        }
        if (spec.upload_progress) {
            // Qt reports (0, 0) once more when the reply ends; progress only moves forward.
            auto last_sent = std::make_shared<qint64>(-1);
            QObject::connect(reply, &QNetworkReply::uploadProgress, reply,
                             [job, last_sent](qint64 sent, qint64 total) {
                                 if (sent <= *last_sent) return;
                                 *last_sent = sent;
                                 try {
                                     job->spec.upload_progress(sent, total);
                                 } catch (...) {
                                     log_error("BlockingHttp: progress callback failed: {}",
                                               describe());
                                 }
                             });
        }
        if (spec.follow_redirects) {
            // Every hop obeys the same rule as the first address.
            const bool credentials = header_value(spec.headers, "Authorization").has_value();
            QObject::connect(reply, &QNetworkReply::redirected, reply, [job, reply, credentials](const QUrl& target) {
                std::optional<AddressRefusal> refusal = refuse_request_to(target);
                if (!refusal && credentials && !same_origin(target, job->spec.url))
                    refusal = AddressRefusal{HttpError::ForeignOrigin,
                                             format("Refused to follow a redirect that would carry the credentials "
                                                    "from {} to {}",
                                                    origin_of(job->spec.url), origin_of(target))};
                if (!refusal) {
                    emit reply->redirectAllowed();
                    return;
                }
                log_warning("BlockingHttp: {}", refusal->text);
                // Finished before the abort, so that the caller gets the reason of the refusal.
                // The result the finished handler offers afterwards is ignored by the job.
                job->finish(failure(refusal->kind, refusal->text));
                reply->abort();
            });
        }
        // Each of our own aborts looks the same to Qt, as a cancelled operation. The flags are
        // therefore asked before the reply's error, and result_of is used only when none is set.
        QObject::connect(reply, &QNetworkReply::finished, this, [this, job, reply, too_large, max_bytes, connect_timed_out, aborted] {
            pending_.erase(job);
            if (*aborted)
                job->finish(failure(HttpError::Other, "Operation canceled", int(QNetworkReply::OperationCanceledError)));
            else if (*connect_timed_out)
                job->finish(failure(HttpError::Timeout,
                                    format("No connection to {} within {} ms", origin_of(job->spec.url),
                                           job->spec.connect_timeout_ms),
                                    int(QNetworkReply::TimeoutError)));
            else
                job->finish(*too_large ? failure(HttpError::TooLarge, answer_too_large_text(max_bytes),
                                                 int(QNetworkReply::OperationCanceledError))
                                       : result_of(reply));
            reply->deleteLater();
        });
    }

private:
    // Must be called from within a catch block: the bare throw raises the current exception again
    // to find its type, and without one the program would be terminated.
    static std::string describe() {
        try {
            throw;
        } catch (const std::exception& e) {
            return e.what();
        } catch (...) {
            return "unknown exception";
        }
    }

    // Turns a finished reply into the caller's result. An answer with a status is a result even
    // when that status is 404 or 500; only a missing status, a broken transfer or an unreadable
    // body makes it a failure.
    static HttpResult result_of(QNetworkReply* reply) {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const auto code = reply->error();
        if (!status.isValid() || status.toInt() <= 0) {
            return failure(code == QNetworkReply::NoError ? HttpError::Other : classify(code),
                           reply->errorString().toStdString(), int(code));
        }
        // Read before the checks, since the number of bytes received is what shows a transfer that
        // stopped short.
        QByteArray body = reply->readAll();
        // A transfer that broke off is no answer even when its status came first.
        if (const auto broken = transfer_broke_off(*reply, body.size()))
            return failure(is_transfer_error(code) ? classify(code) : HttpError::Other, *broken,
                           is_transfer_error(code) ? int(code) : int(QNetworkReply::RemoteHostClosedError));
        if (const auto unread = answer_not_decoded(*reply)) return failure(HttpError::Other, *unread, int(code));
        HttpResult result;
        result.status = status.toInt();
        result.headers = reply_headers(reply);
        result.body = std::move(body);
        return result;
    }

    QNetworkAccessManager* nam_;
    // The jobs sent through the access manager. A BodyUpload holds its job itself; when the upload
    // is deleted with this object, the job's destructor answers the caller.
    std::set<std::shared_ptr<Job>> pending_;
};

// The one network thread, started on first use and stopped when the application object goes
// (requests still waiting then end as failures). Never destroyed: it outlives every static
// destructor.
SerialWorker& net_thread() {
    // The initialisation of a local static is thread-safe, so first requests made from several
    // threads at once share one worker.
    static auto* worker = new SerialWorker("BlockingHttp");
    return *worker;
}

// The thread's NetWorker, made by its first job; touched on the network thread only.
QPointer<NetWorker> g_net_worker;

// The queued job holds the only reference to job until it runs, so a job that is dropped ends
// its caller's wait (see ~Job).
void submit(std::shared_ptr<Job> job) {
    SerialWorker& worker = net_thread();
    worker.stop_at_exit(SerialWorker::Pending::Drop);
    worker.post([job = std::move(job), &worker] {
        // The QPointer turns null by itself when the NetWorker is deleted with its context, so a
        // stale pointer is never used.
        if (!g_net_worker) g_net_worker = new NetWorker(worker.context());
        g_net_worker->start(job);
    });
}

}  // namespace

bool BlockingHttp::on_network_thread() { return net_thread().is_current(); }

// Blocks the calling thread until the request has ended. Network and address failures come back in
// the result; exceptions are thrown only for the two misuses checked first.
HttpResult BlockingHttp::request(const HttpRequestSpec& spec) {
    if (!QCoreApplication::instance())
        throw RuntimeError("BlockingHttp: no application object");
    // The network thread would wait for a job that only it can run.
    if (on_network_thread())
        throw RuntimeError("BlockingHttp: a blocking request on the network thread would never end");
    // A request that carries credentials goes to the service's addresses only, whoever built it.
    const bool credentials = header_value(spec.headers, "Authorization").has_value();
    // The address is checked before anything is queued, so a refused request never reaches the
    // network thread. An invalid address is returned to the caller but not logged.
    if (const auto refusal = credentials ? refuse_credentials_to(spec.url) : refuse_request_to(spec.url)) {
        if (refusal->kind != HttpError::InvalidUrl) log_warning("BlockingHttp: {}", refusal->text);
        return failure(refusal->kind, refusal->text);
    }

    auto job = std::make_shared<Job>();
    job->spec = spec;
    // The future must be taken before the job is handed over, as it may be finished at any time
    // after that.
    std::future<HttpResult> result = job->promise.get_future();
    // Moved and not copied: a reference kept here would hold a dropped job alive while this thread
    // waits for it, and the wait would never end.
    submit(std::move(job));
    return result.get();
}

HttpResult BlockingHttp::get(const QUrl& url, const Headers& headers, int timeout_ms,
                             bool follow_redirects) {
    HttpRequestSpec spec;
    spec.url = url;
    spec.headers = headers;
    spec.timeout_ms = timeout_ms;
    spec.follow_redirects = follow_redirects;
    return request(spec);
}

namespace {
// Shared by post and put. Whatever is not set here, such as the redirect and size settings, keeps
// the default of HttpRequestSpec.
HttpRequestSpec body_request(const char* method, const QUrl& url, const QByteArray& body, const Headers& headers,
                             int timeout_ms) {
    HttpRequestSpec spec;
    spec.method = method;
    spec.url = url;
    spec.headers = headers;
    spec.body = body;
    spec.timeout_ms = timeout_ms;
    return spec;
}
}  // namespace

HttpResult BlockingHttp::post(const QUrl& url, const QByteArray& body, const Headers& headers,
                              int timeout_ms) {
    return request(body_request("POST", url, body, headers, timeout_ms));
}

HttpResult BlockingHttp::put(const QUrl& url, const QByteArray& body, const Headers& headers,
                             int timeout_ms) {
    return request(body_request("PUT", url, body, headers, timeout_ms));
}

// Only the path travels with the request; the file is opened on the network thread, and one that
// cannot be read gives an Io failure. progress is called on that thread too, while the caller is
// blocked, so it must not wait for the calling thread.
HttpResult BlockingHttp::put_file(const QUrl& url, const QString& path, const Headers& headers,
                                  int timeout_ms,
                                  std::function<void(std::int64_t, std::int64_t)> progress) {
    HttpRequestSpec spec;
    spec.method = "PUT";
    spec.url = url;
    spec.headers = headers;
    spec.body_file = path;
    spec.timeout_ms = timeout_ms;
    spec.upload_progress = std::move(progress);
    return request(spec);
}

}  // namespace velmor
