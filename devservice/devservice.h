#pragma once
// The local stand-in for the cloud service: an HTTP server on 127.0.0.1 that answers the REST
// form of the service and its GraphQL form (POST /graphql/, devservice/graphql_api.h) from one
// in-memory store seeded with demo data; its status answer tells the client which form to use. Tests run it in-process on its own thread (DevServiceThread) or as a child process
// (velmor-devservice --port N --seed demo).

#include "core/json.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <memory>

namespace velmor::dev {

// The login of the demo user, present in every seed (test data of the local stand-in, not a
// secret). POST /oauth/token with these answers the token that valid_token() gives.
inline constexpr const char* DEMO_EMAIL = "demo@velmor.test";
inline constexpr const char* DEMO_PASSWORD = "demo-lap-2024";
inline constexpr const char* DEMO_USERNAME = "demo";

// How GET /status.json answers (RestOnly until a test sets another mode).
enum class StatusMode {
    GraphqlLive,  // 200 application/json {"service": "velmor-api", "status": "live"}
    RestOnly,     // 404 text/html page: the service has no GraphQL form
    Unavailable,  // 503 application/json {"service": "velmor-api", "status": "maintenance"}
    HtmlLive,     // 200 text/html whose body is the live JSON (wrong content type)
    JsonList,     // 200 application/json ["velmor-api", "live"]
    OtherStatus,  // 200 application/json {"service": "velmor-api", "status": "degraded"}
};

class DevService : public QObject {
    Q_OBJECT
public:
    // Starts with the "demo" seed.
    explicit DevService(QObject* parent = nullptr);
    ~DevService() override;

    // Listens on 127.0.0.1 (port 0: a free port). False when the port cannot be bound.
    bool listen(quint16 port = 0);
    // Stops listening and drops every connection and pending answer (listen() may follow).
    // Like listen(), runs on the thread the service lives in.
    void close();
    quint16 port() const;
    // "http://127.0.0.1:<port>" (no trailing slash).
    QUrl base_url() const;

    // Replaces the store with the demo data set ("demo"), the demo with more shared dashboard
    // pages ("presets") or an empty one ("empty").
    void seed(const QString& name);

    // Knobs for tests. All are thread-safe.
    void set_status_mode(StatusMode mode);
    // Makes the next scripted change to the venues and the system presets (advance_catalogues
    // of store.h); false when every change is made.
    bool advance_catalogues();
    // Every answer waits this long before it is sent (time-out tests).
    void set_delay_ms(int ms);
    // The next request whose path starts with path_prefix is answered with this status and
    // JSON body instead (once).
    void force_error(const QString& path_prefix, int status, const Json& body);
    // The same with a Location header naming location (redirect tests).
    void force_redirect(const QString& path_prefix, int status, const QString& location);
    // The token that authorises requests ("Bearer <token>" on REST, the bare token on GraphQL);
    // seeded with the demo user's. It never expires.
    QString valid_token() const;
    // Lifetime of the access tokens that the GraphQL login and refresh issue (default 14400 s).
    void set_graphql_token_lifetime(int seconds);
    // The attestation secret: while set (not empty), a GraphQL login needs a valid attestation
    // token signed with it.
    void set_attestation_secret(const QString& secret);

    // The requests received so far, oldest first: {"method", "path", "query", "headers", "body"}.
    Json received() const;
    void clear_received();
    // The crash-report envelopes received (POST /api/<project>/envelope/), oldest first, parsed:
    // {"project", "auth", "content_type", "header", "items": [{"header", "payload"}], "raw"}.
    Json received_envelopes() const;
    void clear_received_envelopes();

    // The upload host (devservice/upload_server.h), on a port of its own: the upload slots'
    // addresses lead there. The next PUT is answered with status and body once its body arrived
    // (once); or it stops being read after after_bytes bytes of its body and is never answered
    // (once). The PUTs received, oldest first, and the first bytes of each body.
    void fail_next_upload(int status, const QByteArray& body);
    void stall_next_upload(qint64 after_bytes);
    // The next upload PUT is read steadily at about this rate (a slow link), then answered.
    void throttle_next_upload(qint64 bytes_per_second);
    Json received_uploads() const;
    QByteArray upload_body(qsizetype index) const;
    // The next answer of POST /normalize (devservice/normalizer.h) is this one instead (once).
    void script_normalizer(int status, const QByteArray& content_type, const QByteArray& body);

    // The live stream, each on a port of its own, started by listen() and stopped by close()
    // (null while not listening): the Socket.IO endpoint and the event bus
    // (devservice/socketio_server.h, devservice/eventbus.h). Use them on the service's thread.
    class SocketIoServer* socketio() const;
    class EventBus* eventbus() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// Runs a DevService on a thread of its own, so that a test's event loop and blocking calls do
// not stall it. The constructor returns once the server listens.
class DevServiceThread {
public:
    explicit DevServiceThread(const QString& seed = QStringLiteral("demo"));
    ~DevServiceThread();
    DevService& service();
    QUrl base_url() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace velmor::dev
