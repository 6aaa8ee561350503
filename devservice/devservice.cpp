#include "devservice/devservice.h"

#include "core/errors.h"
#include "core/log.h"
#include "devservice/crash_envelopes.h"
#include "devservice/graphql_api.h"
#include "devservice/http.h"
#include "devservice/lap_video.h"
#include "devservice/live_servers.h"
#include "devservice/log_import.h"
#include "devservice/normalizer.h"
#include "devservice/tiles.h"

#include <map>
#include <tuple>
#include "devservice/upload_server.h"
#include "devservice/rest.h"
#include "devservice/store.h"

#include <QAbstractHttpServer>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <deque>

namespace velmor::dev {

// A failure the next request under a path prefix gets instead of its answer (a member type of
// Impl, so it is not file-local).
struct ForcedError {
    QString path_prefix;
    int status;
    Json body;
    QString location;  // sent as Location when not empty
};

namespace {

const char* method_name(QHttpServerRequest::Method method) {
    switch (method) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    case QHttpServerRequest::Method::Connect: return "CONNECT";
    case QHttpServerRequest::Method::Trace: return "TRACE";
    default: return "UNKNOWN";
    }
}

// The 24 bytes are filled as 6 words of 32 bits, so the size must stay a multiple of 4; in
// hexadecimal they give a token of 48 characters.
QString new_token() {
    QByteArray bytes(24, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    return QString::fromLatin1(bytes.toHex());
}

Json status_json(const char* status) { return Json{{"service", "velmor-api"}, {"status", status}}; }

HttpReply status_reply(StatusMode mode) {
    switch (mode) {
    case StatusMode::GraphqlLive:
        return HttpReply::json(200, status_json("live"));
    case StatusMode::RestOnly:
        return HttpReply::html(404, "<!DOCTYPE html>\n<html><head><title>Not Found</title></head>"
                                    "<body><h1>Not Found</h1><p>The page you were looking for "
                                    "doesn't exist.</p></body></html>\n");
    case StatusMode::Unavailable:
        return HttpReply::json(503, status_json("maintenance"));
    case StatusMode::HtmlLive:
        // The same JSON text as GraphqlLive, but sent through the HTML reply, so a client that
        // goes by the content type sees another answer than one that parses the body.
        return HttpReply::html(200, QByteArray::fromStdString(to_compact_json(status_json("live"))));
    case StatusMode::JsonList:
        return HttpReply::json(200, Json::array({"velmor-api", "live"}));
    case StatusMode::OtherStatus:
        return HttpReply::json(200, status_json("degraded"));
    }
    return HttpReply::error(500, "Unknown status mode");
}

// The description is sent twice, as error_description and as the message of a one-element errors
// list, so a client can read either form.
Json oauth_error(const char* error, const char* description) {
    return Json{{"error", error},
                {"error_description", description},
                {"errors", Json::array({Json{{"message", description}}})}};
}

// "Bearer <token>" (the scheme in any case, as HTTP has it).
bool bearer_matches(const QByteArray& authorization, const QString& token) {
    const QByteArray value = authorization.trimmed();
    const qsizetype space = value.indexOf(' ');
    // The scheme ends at the first space and further spaces before the token are trimmed, so
    // "bearer   abc" matches the token abc. A header without a space gives -1 and fails at once.
    return space > 0 && value.left(space).compare("Bearer", Qt::CaseInsensitive) == 0 &&
           value.mid(space + 1).trimmed() == token.toLatin1();
}

// The REST API, and the web host's address of a lap finished live ("/event/{}/device/{}/lap/{}",
// read as the API is).
bool is_api_path(const QString& path) {
    return path == QLatin1String("/api/v1") || path.startsWith(QLatin1String("/api/v1/")) ||
           path.startsWith(QLatin1String("/event/"));
}

}  // namespace

struct DevService::Impl {
    // Not recursive: answer() holds it while it calls login(), normalize() and authorised(), so
    // these must not lock it again. The methods that the live servers and the upload host call
    // back lock it themselves.
    mutable QMutex mutex;
    Store store;
    StatusMode status_mode = StatusMode::RestOnly;
    std::deque<ForcedError> forced;
    Json received = Json::array();
    QString token = new_token();
    GraphqlTokens graphql_tokens;  // the GraphQL form's logins (the token above among them)
    // The delay and the port are atomic because they are read without the mutex: the delay by
    // HttpServer after the answer is made, the port by base_url().
    std::atomic<int> delay_ms{0};
    std::atomic<quint16> port{0};
    RestApi api;
    CrashEnvelopes crash_envelopes;  // POST /api/<project>/envelope/
    QAbstractHttpServer* server = nullptr;
    LiveServers live;  // the Socket.IO endpoint and the event bus
    UploadServer* uploads = nullptr;  // the upload host
    std::optional<HttpReply> scripted_normalizer;  // the next answer of POST /normalize
    std::map<std::tuple<int, int, int, int>, QByteArray> tiles;  // made once, the last 1024 kept

    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port.load()); }

    // Logs the request and answers it; runs on the server's thread, under the lock.
    HttpReply answer(const HttpRequest& request);
    // Keeps a lap a live stream finished as the event device's next lap.
    void record_live_lap(const LiveLap& lap);
    HttpReply login(const HttpRequest& request, const ApiContext& ctx) const;
    HttpReply normalize(const HttpRequest& request, const ApiContext& ctx);
    // Whether the request carries the service's token in the form of the backend the client uses.
    bool authorised(const HttpRequest& request, const ApiContext& ctx) const;
    // Whether an upload host path is the address of a slot handed out ("/uploads/<file key>").
    bool upload_slot_exists(const QString& path);
    // Turns the log uploaded to a slot into laps of the slot's event device: {"laps", "lap_ids",
    // "reader", "timed"}, or {"error"} (logged) for a log it cannot read.
    Json import_upload(const QString& path, const QByteArray& body, qint64 size);
};

namespace {

// The HTTP server of one DevService: every request is answered by the service; the answer is
// written to the socket at once or, with a delay set, by a timer (so that the thread keeps
// serving other connections meanwhile).
class HttpServer final : public QAbstractHttpServer {
public:
    HttpServer(DevService::Impl& impl, QObject* parent) : QAbstractHttpServer(parent), impl_(impl) {}

protected:
    // Runs on the server's thread. It returns true for each request, unknown paths included,
    // because answer() has a reply for those as well.
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override {
        HttpRequest req;
        req.method = QString::fromLatin1(method_name(request.method()));
        const QUrl url = request.url();
        req.path = url.path(QUrl::FullyDecoded);
        if (req.path.isEmpty())
            req.path = QStringLiteral("/");
        req.query = url.query(QUrl::FullyEncoded).toUtf8();
        for (const auto& [name, value] : request.headers())
            req.headers.emplace_back(name, value);
        req.body = request.body();
        // Decides both how the reply is serialized and whether the socket is closed after the
        // write.
        const bool close = req.header("Connection").trimmed().compare("close", Qt::CaseInsensitive) == 0;

        HttpReply reply = impl_.answer(req);
        if (req.method == QLatin1String("HEAD")) {
            // The headers of the GET answer, with its length but without its body.
            reply.headers.emplace_back("Content-Length", QByteArray::number(reply.body.size()));
            reply.body.clear();
        }
        const QByteArray bytes = reply.serialize(close);
        const int delay = impl_.delay_ms.load();
        // With a delay the client may be gone, and its socket deleted, before the timer fires; the
        // QPointer then reads as null. The bytes are captured by value because reply ends with
        // this call.
        QPointer<QTcpSocket> target(socket);
        auto send = [target, bytes, close] {
            if (!target || target->state() != QAbstractSocket::ConnectedState)
                return;  // the client gave up meanwhile
            target->write(bytes);
            if (close)
                target->disconnectFromHost();
        };
        // The server is the timer's context object, so deleting it in close() drops answers that
        // are still waiting.
        if (delay > 0)
            QTimer::singleShot(delay, this, send);
        else
            send();
        return true;
    }

    void missingHandler(const QHttpServerRequest&, QTcpSocket*) override {}

private:
    DevService::Impl& impl_;
};

}  // namespace

// The order matters: the request is logged first, so one that meets a forced failure still shows
// in received(); forced failures come next and so override each route, authentication included.
// The lock is held to the end, so requests are answered one at a time.
HttpReply DevService::Impl::answer(const HttpRequest& request) {
    QMutexLocker lock(&mutex);
    Json headers = Json::object();
    for (const auto& [name, value] : request.headers) {
        const std::string key = QString::fromLatin1(name).toStdString();
        const std::string text = QString::fromUtf8(value).toStdString();
        // A JSON object holds a key once, so repeated headers are joined: two X-A headers with 1
        // and 2 are logged as "1, 2".
        if (headers.contains(key))
            headers[key] = headers[key].get<std::string>() + ", " + text;
        else
            headers[key] = text;
    }
    received.push_back(Json{{"method", request.method.toStdString()},
                            {"path", request.path.toStdString()},
                            {"query", QString::fromUtf8(request.query).toStdString()},
                            {"headers", headers},
                            {"body", QString::fromUtf8(request.body).toStdString()}});

    // The oldest entry whose prefix fits is used up and the rest stay queued. With "/api/v1" and
    // then "/api/v1/events" queued, a request for /api/v1/events takes the first, and the next
    // such request the second. An empty prefix fits any path.
    for (auto it = forced.begin(); it != forced.end(); ++it) {
        if (request.path.startsWith(it->path_prefix)) {
            HttpReply reply = HttpReply::json(it->status, it->body);
            if (!it->location.isEmpty()) reply.headers.emplace_back("Location", it->location.toUtf8());
            forced.erase(it);
            return reply;
        }
    }

    // The time is taken once here, so everything that answers this request through ctx sees the
    // same moment.
    ApiContext ctx{store, base(), QDateTime::currentDateTimeUtc()};
    if (uploads)
        ctx.upload_base = uploads->base();
    try {
        if (request.path == QLatin1String("/status.json")) {
            if (request.method != QLatin1String("GET"))
                return HttpReply::error(405, "Method not allowed");
            return status_reply(status_mode);
        }
        if (request.path == QLatin1String("/oauth/token")) {
            if (request.method != QLatin1String("POST"))
                return HttpReply::error(405, "Method not allowed");
            return login(request, ctx);
        }
        if (request.path == QLatin1String("/graphql/") || request.path == QLatin1String("/graphql"))
            return graphql_answer(request, ctx, graphql_tokens);
        if (request.path == QLatin1String("/normalize")) {
            if (request.method != QLatin1String("POST"))
                return HttpReply::error(405, "Method not allowed");
            return normalize(request, ctx);
        }
        // A tile path has two outcomes besides a tile: no result and no error means the path is
        // for the routes below, while a filled tile_error is itself the reply.
        std::optional<HttpReply> tile_error;
        if (const auto tile = parse_tile_path(request.path, tile_error)) {
            if (request.method != QLatin1String("GET") && request.method != QLatin1String("HEAD"))
                return HttpReply::error(405, "Method not allowed");
            // The service's own tiles need the login; the street map is public.
            if (tile->kind == TileKind::satellite && !authorised(request, ctx))
                return HttpReply::error(401, "Not authenticated");
            HttpReply reply;
            reply.status = 200;
            reply.content_type = "image/png";
            const auto key = std::make_tuple(int(tile->kind), tile->z, tile->x, tile->y);
            auto found = tiles.find(key);
            if (found == tiles.end()) {
                // The map is sorted by kind, zoom, x and y, so begin() is the tile with the lowest
                // key. Removing it before the insert keeps the map at 1024 entries or fewer.
                if (tiles.size() >= 1024)
                    tiles.erase(tiles.begin());
                found = tiles.emplace(key, render_tile(*tile)).first;
            }
            reply.body = found->second;
            return reply;
        }
        if (tile_error)
            return *tile_error;
        // These three are asked before the bearer test below, so that test does not apply to them;
        // the crash endpoint checks its own header instead. Each returns nothing for a path it
        // does not claim, which lets the next one try.
        if (auto reply = crash_envelopes.answer(request))
            return *reply;
        if (auto reply = RestApi::media_answer(request, ctx))
            return *reply;
        if (auto reply = lap_video_media(request, ctx))
            return *reply;
        if (is_api_path(request.path)) {
            if (!bearer_matches(request.header("Authorization"), token))
                return HttpReply::error(401, "Not authenticated");
            return api.answer(request, ctx);
        }
        // Reached by paths that no route above has claimed; a path under the API prefix gets its
        // answer, found or not, from api.
        return not_found();
    } catch (const std::exception& e) {
        // An exception from a handler ends here as a 500 with its text, so it does not travel on
        // into the Qt server's event handling.
        log_error("DevService: {} {} failed: {}", request.method, request.path, e.what());
        return HttpReply::error(500, std::string("Internal error: ") + e.what());
    }
}

// Takes the mutex itself, so it must not be called with the lock held. A lap whose event device
// cannot be resolved or has no row is logged and dropped.
void DevService::Impl::record_live_lap(const LiveLap& lap) {
    // The stream names the event device by its row id, or on the GraphQL form by its id text.
    std::optional<qint64> id;
    if (lap.eventdevice_id.is_number_integer()) {
        id = lap.eventdevice_id.get<qint64>();
    } else if (lap.eventdevice_id.is_string()) {
        // Plain digits are tried first, so "7" gives 7. The id text
        // 00000000-0000-4000-8000-000000000007 is no number as a whole, and its last twelve digits
        // give 7 too. Other text leaves id empty.
        static const QRegularExpression graphql_id(QStringLiteral("^00000000-0000-4000-8000-([0-9]{12})$"));
        const QString text = QString::fromStdString(lap.eventdevice_id.get<std::string>());
        bool whole = false;
        const qint64 n = text.toLongLong(&whole);
        if (whole) id = n;
        else if (const auto match = graphql_id.match(text); match.hasMatch()) id = match.captured(1).toLongLong();
    }
    QMutexLocker lock(&mutex);
    if (!id || !store.row("eventdevices", *id)) {
        log_warning("DevService: a live lap of an unknown event device: {}", to_compact_json(lap.eventdevice_id));
        return;
    }
    Table& laps = store.table("laps");
    // The next number follows the highest one, not the count: laps 1, 2 and 5 are followed by 6,
    // and a device without laps starts at 1. A row without a usable lap_number reads as -1 and so
    // does not count.
    qint64 number = 0;
    for (const auto& [row_id, row] : laps.rows)
        if (int_of(row, "eventdevice_id") == *id) number = std::max(number, int_of(row, "lap_number"));
    laps.insert(Json{{"eventdevice_id", *id},
                     {"lap_number", number + 1},
                     {"end_time", lap.end_time.toStdString()},
                     {"lap_time", lap.lap_time},
                     {"aggregates", lap.aggregates},
                     {"lines", lap.lines.toStdString()}});
}

// Called by answer() under the lock. Client authentication is tested first and fails with 401; the
// later tests, on grant type, missing fields and credentials, fail with 400 and their own error
// code.
HttpReply DevService::Impl::login(const HttpRequest& request, const ApiContext& ctx) const {
    // The client sends "Basic <application id>:<secret>" in plain text.
    const QByteArray authorization = request.header("Authorization");
    // The colon must be visible in the header. Base64 has no colon in its alphabet, so the usual
    // encoded form of Basic is refused here.
    if (!authorization.startsWith("Basic ") || !authorization.contains(':'))
        return HttpReply::json(401, oauth_error("invalid_client", "Client authentication failed."));
    QString grant_type, username, password;
    // The flags tell a field that was not sent from one sent empty: a missing password is
    // invalid_request, an empty one goes on to the comparison below. Of a repeated field the last
    // value counts.
    bool have_username = false, have_password = false;
    for (const auto& [name, value] : request.form()) {
        if (name == QLatin1String("grant_type"))
            grant_type = value;
        else if (name == QLatin1String("username"))
            username = value, have_username = true;
        else if (name == QLatin1String("password"))
            password = value, have_password = true;
    }
    if (grant_type != QLatin1String("password"))
        return HttpReply::json(400, oauth_error("unsupported_grant_type",
                                                "The authorization grant type is not supported."));
    if (!have_username || !have_password)
        return HttpReply::json(400, oauth_error("invalid_request", "The e-mail address and the password are required."));
    // The e-mail address is compared without regard to case or outer spaces, the password exactly.
    if (username.trimmed().compare(ctx.store.email, Qt::CaseInsensitive) != 0 || password != ctx.store.password)
        return HttpReply::json(400, oauth_error("invalid_grant", "Invalid e-mail address or password."));
    // Each login gets the same token, made once with the Impl, so a new login does not end an
    // earlier one.
    return HttpReply::json(200, Json{{"access_token", token.toStdString()},
                                     {"token_type", "Bearer"},
                                     {"created_at", ctx.now.toSecsSinceEpoch()}});
}

// X-Velmor-Auth chooses the check: legacy expects the service token as Bearer, graphql expects a
// JWT login that is still live at ctx.now. A missing or other value is refused, even with a valid
// token. Needs the lock held, as it reads the GraphQL logins.
bool DevService::Impl::authorised(const HttpRequest& request, const ApiContext& ctx) const {
    const QByteArray authorization = request.header("Authorization").trimmed();
    const QByteArray form = request.header("X-Velmor-Auth").trimmed();
    if (form == "legacy")
        return bearer_matches(authorization, token);
    if (form == "graphql" && authorization.startsWith("JWT "))
        return graphql_tokens.live(QString::fromLatin1(authorization.mid(4).trimmed()), ctx.now.toSecsSinceEpoch());
    return false;
}

HttpReply DevService::Impl::normalize(const HttpRequest& request, const ApiContext& ctx) {
    // The service's token in the form of the backend the client uses.
    if (!authorised(request, ctx))
        return HttpReply::error(401, "Not authenticated");
    // The scripted answer is taken out as it is returned, so it serves one request. It comes after
    // the authorisation test, so a refused request does not use it up.
    if (scripted_normalizer)
        return *std::exchange(scripted_normalizer, std::nullopt);
    return normalizer_answer(request);
}

bool DevService::Impl::upload_slot_exists(const QString& path) {
    QMutexLocker lock(&mutex);
    if (!path.startsWith(QLatin1String("/uploads/")))
        return false;
    // 9 is the length of "/uploads/", so "/uploads/abc" gives the key abc. import_upload() cuts
    // the path the same way but does not test the prefix.
    const std::string file_key = path.mid(9).toStdString();
    for (const auto& [id, slot] : store.table("uploadslots").rows) {
        if (slot.value("file_key", std::string()) == file_key)
            return true;
    }
    return false;
}

// Holds the mutex for the whole import, so requests to the main server wait until the laps are in.
// Failures come back as an {"error"} object instead of an exception.
Json DevService::Impl::import_upload(const QString& path, const QByteArray& body, qint64 size) {
    QMutexLocker lock(&mutex);
    const std::string file_key = path.mid(9).toStdString();
    // Stays -1 when no slot has the key, and becomes -1 when the slot names no event device, so
    // the test below covers both.
    qint64 entry = -1;
    for (const auto& [id, slot] : store.table("uploadslots").rows)
        if (slot.value("file_key", std::string()) == file_key) entry = int_of(slot, "eventdevice_id");
    try {
        if (entry < 0) throw ValueError("no upload slot has this address");
        // size is the upload's full length and body the bytes that were handed over; when the two
        // differ the log is incomplete and is not read.
        if (size > MAX_IMPORTED_LOG_BYTES || body.size() != size)
            throw ValueError(format("the log has {} bytes, more than the {} read into laps", size, MAX_IMPORTED_LOG_BYTES));
        const ImportedLog imported = import_log(store, entry, body, QDateTime::currentDateTimeUtc());
        log_info("DevService: the log uploaded to {} ({}) gave {} laps of event device {}{}", path, imported.reader,
                 imported.laps, entry, imported.timed ? ", timed here" : "");
        return Json{{"laps", imported.laps}, {"lap_ids", imported.lap_ids}, {"reader", imported.reader}, {"timed", imported.timed}};
    } catch (const std::exception& e) {
        log_error("DevService: the log uploaded to {} gave no laps: {}", path, e.what());
        return Json{{"error", e.what()}};
    }
}

// The service token is also made the permanent GraphQL login, so one token serves both forms. The
// store starts with the demo seed until seed() is called with another name.
DevService::DevService(QObject* parent) : QObject(parent), impl_(std::make_unique<Impl>()) {
    impl_->graphql_tokens.permanent = impl_->token;
    seed(QStringLiteral("demo"));
}

// The servers hold references and raw pointers to Impl, so they must be gone before impl_ is
// destroyed.
DevService::~DevService() { close(); }

// Closes what is running first, so a second call starts afresh. Port 0 lets the system choose, and
// the port really bound is kept for base(). False means that the main server could not bind; the
// live servers and the upload host are then not started.
bool DevService::listen(quint16 port) {
    close();
    auto* server = new HttpServer(*impl_, this);
    const quint16 bound = server->listen(QHostAddress::LocalHost, port);
    if (bound == 0) {
        delete server;
        return false;
    }
    impl_->server = server;
    impl_->port = bound;
    impl_->live.start(this, impl_->token);
    {
        Impl* impl = impl_.get();
        // The sink keeps a plain pointer to Impl, which holds because close() stops the live
        // servers before Impl goes.
        const LiveLapSink sink = [impl](const LiveLap& lap) { impl->record_live_lap(lap); };
        if (impl_->live.eventbus) impl_->live.eventbus->set_live_lap_sink(sink);
        if (impl_->live.socketio) impl_->live.socketio->set_live_lap_sink(sink);
    }
    impl_->uploads = new UploadServer(this);
    // A failure here is logged but does not fail listen(): the rest of the service still works
    // without uploads.
    if (!impl_->uploads->listen(0))
        log_error("DevService: cannot listen for uploads on 127.0.0.1");
    impl_->uploads->set_path_check([impl = impl_.get()](const QString& path) { return impl->upload_slot_exists(path); });
    impl_->uploads->set_upload_handler(MAX_IMPORTED_LOG_BYTES, [impl = impl_.get()](const QString& path, const QByteArray& body, qint64 size) {
        return impl->import_upload(path, body, size);
    });
    if (impl_->live.socketio) {
        // The live stream of the GraphQL form presents the token of a GraphQL login.
        Impl* impl = impl_.get();
        impl_->live.socketio->set_token_check([impl](const QString& token) {
            QMutexLocker lock(&impl->mutex);
            return impl->graphql_tokens.live(token, QDateTime::currentSecsSinceEpoch());
        });
    }
    return true;
}

// May be called repeatedly or before listen(), since deleting null does nothing. It must run on
// the thread that owns the servers. Store, logs, queued failures and the last port are kept, so
// base_url() still names the old address afterwards.
void DevService::close() {
    impl_->live.stop();
    delete impl_->uploads;
    impl_->uploads = nullptr;
    delete impl_->server;  // closes the listening socket and every connection, cancels delayed answers
    impl_->server = nullptr;
}

quint16 DevService::port() const { return impl_->port.load(); }

QUrl DevService::base_url() const { return QUrl(impl_->base()); }

// Throws ValueError for a name that seed_store() does not know.
void DevService::seed(const QString& name) {
    QMutexLocker lock(&impl_->mutex);
    if (!seed_store(impl_->store, name, QDateTime::currentDateTimeUtc()))
        throw ValueError(format("DevService: unknown seed {}", name));
}

void DevService::set_status_mode(StatusMode mode) {
    QMutexLocker lock(&impl_->mutex);
    impl_->status_mode = mode;
}

void DevService::set_graphql_token_lifetime(int seconds) {
    QMutexLocker lock(&impl_->mutex);
    impl_->graphql_tokens.lifetime_s = seconds;
}

void DevService::set_attestation_secret(const QString& secret) {
    QMutexLocker lock(&impl_->mutex);
    impl_->graphql_tokens.attestation_secret = secret;
}

bool DevService::advance_catalogues() {
    QMutexLocker lock(&impl_->mutex);
    // The dev:: is needed: inside this method the bare name finds the member, which takes no
    // arguments and hides the free function.
    return dev::advance_catalogues(impl_->store, QDateTime::currentDateTimeUtc());
}

// Negative values count as 0. The delay is read once per request when its answer is ready, so a
// change does not move answers already waiting.
void DevService::set_delay_ms(int ms) { impl_->delay_ms = std::max(0, ms); }

// Calls add up rather than replace one another: a 503 and then a 500 for the same prefix fail the
// next two matching requests in that order.
void DevService::force_error(const QString& path_prefix, int status, const Json& body) {
    QMutexLocker lock(&impl_->mutex);
    impl_->forced.push_back({path_prefix, status, body, {}});
}

// Shares the queue with force_error(), so the two are used up in the order they were added; the
// body is an empty JSON object.
void DevService::force_redirect(const QString& path_prefix, int status, const QString& location) {
    QMutexLocker lock(&impl_->mutex);
    impl_->forced.push_back({path_prefix, status, Json::object(), location});
}

// The upload host exists from listen() until close(). Outside that time this call and the two
// below it do nothing, so set them after listen().
void DevService::fail_next_upload(int status, const QByteArray& body) {
    if (impl_->uploads)
        impl_->uploads->fail_next(status, body);
}

void DevService::stall_next_upload(qint64 after_bytes) {
    if (impl_->uploads)
        impl_->uploads->stall_next(after_bytes);
}

void DevService::throttle_next_upload(qint64 bytes_per_second) {
    if (impl_->uploads)
        impl_->uploads->throttle_next(bytes_per_second);
}

Json DevService::received_uploads() const { return impl_->uploads ? impl_->uploads->received() : Json::array(); }

QByteArray DevService::upload_body(qsizetype index) const {
    return impl_->uploads ? impl_->uploads->body(index) : QByteArray();
}

// Holds one answer, not a queue: a second call before the next authorised POST /normalize replaces
// the first.
void DevService::script_normalizer(int status, const QByteArray& content_type, const QByteArray& body) {
    QMutexLocker lock(&impl_->mutex);
    HttpReply reply;
    reply.status = status;
    reply.content_type = content_type;
    reply.body = body;
    impl_->scripted_normalizer = reply;
}

SocketIoServer* DevService::socketio() const { return impl_->live.socketio; }

EventBus* DevService::eventbus() const { return impl_->live.eventbus; }

QString DevService::valid_token() const {
    QMutexLocker lock(&impl_->mutex);
    return impl_->token;
}

// No lock on the Impl mutex is needed, because CrashEnvelopes guards its list with its own.
Json DevService::received_envelopes() const { return impl_->crash_envelopes.received(); }

void DevService::clear_received_envelopes() { impl_->crash_envelopes.clear(); }

// Returns a copy made under the lock, so the caller can read it while new requests are being
// logged.
Json DevService::received() const {
    QMutexLocker lock(&impl_->mutex);
    return impl_->received;
}

void DevService::clear_received() {
    QMutexLocker lock(&impl_->mutex);
    impl_->received = Json::array();
}

struct DevServiceThread::Impl {
    QThread thread;
    DevService* service = nullptr;

    // The service must close on its own thread, where its sockets and timers live, and the
    // blocking call waits until it has. Only after the thread has ended is the object deleted from
    // here. If the thread never started, the service still belongs to the caller and is deleted
    // directly. A second call finds null and returns.
    void stop() {
        if (!service)
            return;
        if (thread.isRunning()) {
            DevService* s = service;
            QMetaObject::invokeMethod(s, [s] { s->close(); }, Qt::BlockingQueuedConnection);
            thread.quit();
            thread.wait();
        }
        delete service;
        service = nullptr;
    }
};

// Seeding comes before the move, while the service still belongs to the calling thread. Both
// failure paths call stop() themselves, because the destructor does not run for an object whose
// constructor throws.
DevServiceThread::DevServiceThread(const QString& seed) : impl_(std::make_unique<Impl>()) {
    impl_->service = new DevService;
    try {
        impl_->service->seed(seed);
    } catch (...) {
        impl_->stop();
        throw;
    }
    impl_->thread.setObjectName(QStringLiteral("devservice"));
    impl_->service->moveToThread(&impl_->thread);
    impl_->thread.start();
    bool listening = false;
    DevService* s = impl_->service;
    // Listening on the worker thread gives the servers that thread as their own. The blocking call
    // keeps the reference to listening valid and ensures that the port is known when the
    // constructor returns.
    QMetaObject::invokeMethod(s, [s, &listening] { listening = s->listen(0); }, Qt::BlockingQueuedConnection);
    if (!listening) {
        impl_->stop();
        throw RuntimeError("DevServiceThread: cannot listen on 127.0.0.1");
    }
}

DevServiceThread::~DevServiceThread() { impl_->stop(); }

// The object belongs to the worker thread: calling listen() or close() on it directly from another
// thread would create or delete sockets on the wrong one.
DevService& DevServiceThread::service() { return *impl_->service; }

QUrl DevServiceThread::base_url() const { return impl_->service->base_url(); }

}  // namespace velmor::dev
