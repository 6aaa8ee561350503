#include "service/net/blocking_http.h"

#include "core/errors.h"
#include "core/log.h"
#include "core/serial_worker.h"
#include "core/text.h"
#include "service/net/address_rules.h"

#include <QCoreApplication>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <future>
#include <set>

namespace velmor {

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
    return "network";
}

bool is_transfer_error(int network_code) {
    // 1-99 the connection, 101-199 a proxy (but 407, an answer of the server), 399 a broken
    // answer. 201-299 and 401-499 are derived from the status; 301 and 302 too (an unknown scheme
    // never got a status, and 302 is what Qt makes of a 400).
    if (network_code == QNetworkReply::ProxyAuthenticationRequiredError) return false;
    return (network_code > 0 && network_code < 200) || network_code == QNetworkReply::ProtocolFailure;
}

std::optional<std::string> transfer_broke_off(const QNetworkReply& reply, qint64 received) {
    if (is_transfer_error(reply.error())) return reply.errorString().toStdString();
    bool known = false;
    const qint64 announced = reply.rawHeader("Content-Length").trimmed().toLongLong(&known);
    if (known && received < announced)
        return format("The answer broke off after {} of {} bytes", received, announced);
    return std::nullopt;
}

void limit_answer_size(QNetworkReply* reply, std::int64_t max_bytes, std::function<void()> on_refused) {
    struct Watch {
        std::function<void()> on_refused;
        bool refused = false;
    };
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

std::string answer_too_large_text(std::int64_t max_bytes) {
    return max_bytes % (1024 * 1024) == 0 ? format("The answer is larger than {} MiB", max_bytes / (1024 * 1024))
                                          : format("The answer is larger than {} bytes", max_bytes);
}

std::string HttpResult::media_type() const {
    const auto value = header("content-type");
    if (!value) return {};
    QByteArray type = QByteArray::fromStdString(*value);
    const qsizetype semicolon = type.indexOf(';');
    if (semicolon >= 0) type.truncate(semicolon);
    return type.trimmed().toLower().toStdString();
}

namespace {

HttpResult failure(HttpError error, std::string text, int code = 0) {
    HttpResult result;
    result.error = error;
    result.error_text = std::move(text);
    result.network_code = code;
    return result;
}

HttpResult shut_down() { return failure(HttpError::Other, "Network thread shut down"); }

struct Job {
    HttpRequestSpec spec;
    std::promise<HttpResult> promise;
    bool done = false;

    // A job that goes unanswered (dropped when the network thread stopped) ends as a failure, so
    // that no caller waits for ever.
    ~Job() { finish(shut_down()); }

    void finish(HttpResult result) {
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
        default: return HttpError::Other;
    }
}

// Puts the certificates of a PEM bundle in place of the configuration's CA certificates; false
// when the file holds none.
bool use_ca_bundle(QSslConfiguration& ssl, const QString& path) {
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(path, QSsl::Pem);
    if (certificates.isEmpty()) return false;
    ssl.setCaCertificates(certificates);
    return true;
}

Headers reply_headers(const QNetworkReply* reply) {
    Headers headers = Json::object();
    for (const auto& [name, value] : reply->rawHeaderPairs())
        headers[name.toStdString()] = QString::fromUtf8(value).toStdString();
    return headers;
}

// Lives on the network thread (a child of its context) and owns its access manager and the
// replies in flight.
class NetWorker : public QObject {
public:
    explicit NetWorker(QObject* parent) : QObject(parent), nam_(new QNetworkAccessManager(this)) {}

    ~NetWorker() override {
        // Replies still running when the thread shuts down end as failures.
        for (const auto& job : pending_) job->finish(shut_down());
    }

    void start(const std::shared_ptr<Job>& job) {
        const HttpRequestSpec& spec = job->spec;
        QNetworkRequest request(spec.url);
        request.setTransferTimeout(spec.timeout_ms);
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
        if (spec.headers.is_object()) {
            for (const auto& [name, value] : spec.headers.items()) {
                const std::string text = value.is_string() ? value.get<std::string>() : value.dump();
                request.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(text));
            }
        }

        QIODevice* device = nullptr;
        if (spec.body_device) {
            device = spec.body_device();
            if (!device) {
                job->finish(failure(HttpError::Io, "No body to send"));
                return;
            }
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

        const QByteArray verb = QByteArray::fromStdString(spec.method);
        QNetworkReply* reply = device ? nam_->sendCustomRequest(request, verb, device)
                                      : nam_->sendCustomRequest(request, verb, spec.body);
        if (device) device->setParent(reply);
        pending_.insert(job);
        auto too_large = std::make_shared<bool>(false);
        const std::int64_t max_bytes = spec.max_answer_bytes > 0 ? spec.max_answer_bytes : MAX_REST_BODY_BYTES;
        limit_answer_size(reply, max_bytes, [too_large] { *too_large = true; });

        auto connect_timed_out = std::make_shared<bool>(false);
        if (spec.connect_timeout_ms > 0) {
            // Stopped by the first byte that moves either way.
            auto* watchdog = new QTimer(reply);
            watchdog->setSingleShot(true);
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
                job->finish(failure(refusal->kind, refusal->text));
                reply->abort();
            });
        }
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
    static std::string describe() {
        try {
            throw;
        } catch (const std::exception& e) {
            return e.what();
        } catch (...) {
            return "unknown exception";
        }
    }

    static HttpResult result_of(QNetworkReply* reply) {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const auto code = reply->error();
        if (!status.isValid() || status.toInt() <= 0) {
            return failure(code == QNetworkReply::NoError ? HttpError::Other : classify(code),
                           reply->errorString().toStdString(), int(code));
        }
        QByteArray body = reply->readAll();
        // A transfer that broke off is no answer even when its status came first.
        if (const auto broken = transfer_broke_off(*reply, body.size()))
            return failure(is_transfer_error(code) ? classify(code) : HttpError::Other, *broken,
                           is_transfer_error(code) ? int(code) : int(QNetworkReply::RemoteHostClosedError));
        HttpResult result;
        result.status = status.toInt();
        result.headers = reply_headers(reply);
        result.body = std::move(body);
        return result;
    }

    QNetworkAccessManager* nam_;
    std::set<std::shared_ptr<Job>> pending_;
};

// The one network thread, started on first use and stopped when the application object goes
// (requests still waiting then end as failures). Never destroyed: it outlives every static
// destructor.
SerialWorker& net_thread() {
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
        if (!g_net_worker) g_net_worker = new NetWorker(worker.context());
        g_net_worker->start(job);
    });
}

}  // namespace

bool BlockingHttp::on_network_thread() { return net_thread().is_current(); }

HttpResult BlockingHttp::request(const HttpRequestSpec& spec) {
    if (!QCoreApplication::instance())
        throw RuntimeError("BlockingHttp: no application object");
    if (on_network_thread())
        throw RuntimeError("BlockingHttp: a blocking request on the network thread would never end");
    if (const auto refusal = refuse_request_to(spec.url)) {
        if (refusal->kind == HttpError::Insecure) log_warning("BlockingHttp: {}", refusal->text);
        return failure(refusal->kind, refusal->text);
    }

    auto job = std::make_shared<Job>();
    job->spec = spec;
    std::future<HttpResult> result = job->promise.get_future();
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
