/*
 * Runs a local WebSocket endpoint that carries Socket.IO packets inside Engine.IO 4 text frames. A
 * new socket has its handshake checked, gets a Connection, an open packet and a ping schedule;
 * from then on on_text() drives it, and only a namespace connect that passes the token and device
 * checks marks it accepted. Topic senders pick their targets among the accepted connections by
 * device id. A connection ends in remove(), when its socket disconnects, or in drop_all(); both
 * stop its clock events and its replay before the Connection is freed, because those callbacks
 * hold a raw pointer to it.
 */
#include "devservice/socketio_server.h"

#include <QDateTime>
#include <algorithm>

#include "core/log.h"

#include <QHostAddress>
#include <QNetworkRequest>
#include <QUrlQuery>
#include <QWebSocket>
#include <QWebSocketServer>

namespace velmor::dev {

// State of one client from the WebSocket handshake on. It exists before the namespace connect, so
// accepted tells a merely open socket from a device that may receive topics. Callbacks keep its
// raw address, which stays put while connections_ grows because the vector holds unique_ptrs.
struct SocketIoServer::Connection {
    QWebSocket* socket = nullptr;
    QString eventdevice_id;
    QByteArray authorization;
    bool accepted = false;
    QString sid;
    ClockEventPtr ping;
    ClockEventPtr pong_deadline;
    std::unique_ptr<LapReplay> replay;

    // Drops the text silently when the socket is gone or no longer open, so timers and replays may
    // call it while a connection is closing.
    void send(const std::string& text) const {
        if (socket && socket->state() == QAbstractSocket::ConnectedState)
            socket->sendTextMessage(QString::fromStdString(text));
    }
};

namespace {

// "4" is an Engine.IO message and "2" a Socket.IO event, followed by the array of name and
// payload: 42["car/lap",{...}] for the name "car/lap".
std::string event_frame(const QString& name, const Json& payload) {
    return "42" + to_compact_json(Json::array({name.toStdString(), payload}));
}

}  // namespace

SocketIoServer::SocketIoServer(Clock* clock, QObject* parent)
    : QObject(parent), clock_(clock ? clock : &Clock::instance()) {}

SocketIoServer::~SocketIoServer() { close(); }

// Starts from a closed state, so calling it again drops every present connection first. With port
// 0 the system picks the port, which is why port_ is read back from the server after the bind.
bool SocketIoServer::listen(quint16 port) {
    close();
    server_ = new QWebSocketServer(QStringLiteral("velmor-devservice"), QWebSocketServer::NonSecureMode, this);
    if (!server_->listen(QHostAddress::LocalHost, port)) {
        delete server_;
        server_ = nullptr;
        return false;
    }
    port_ = server_->serverPort();
    connect(server_, &QWebSocketServer::newConnection, this, &SocketIoServer::on_new_connection);
    return true;
}

// Connections go first, while the server still exists. port_ keeps its last value, so a caller can
// pass port() to listen() and come back on the same one.
void SocketIoServer::close() {
    drop_all();
    if (server_) {
        server_->close();
        delete server_;
        server_ = nullptr;
    }
}

bool SocketIoServer::is_listening() const { return server_ && server_->isListening(); }

QUrl SocketIoServer::url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port_)); }

void SocketIoServer::set_token(const QString& token) { token_ = token; }

// Both values are raised to at least 1 ms. A connection's ping schedule takes the interval when it
// is opened, so a later change of the interval reaches new connections only.
void SocketIoServer::set_ping(int interval_ms, int timeout_ms) {
    ping_interval_ms_ = std::max(1, interval_ms);
    ping_timeout_ms_ = std::max(1, timeout_ms);
}

void SocketIoServer::set_refusing(bool refusing) { refusing_ = refusing; }

void SocketIoServer::set_replay(std::optional<RecordedLap> lap) {
    // The cached text lines belong to the previous lap and must go with it; on_lap fills them
    // again when they are empty.
    replay_lines_.clear();
    replay_ = std::move(lap);
}

void SocketIoServer::drop_all() {
    // The list is emptied before anything is torn down, so a slot of client_disconnected already
    // sees no connections and may change connections_ without disturbing this loop.
    auto connections = std::move(connections_);
    connections_.clear();
    for (auto& c : connections) {
        if (c->ping)
            c->ping->cancel();
        if (c->pong_deadline)
            c->pong_deadline->cancel();
        c->replay.reset();
        if (c->socket) {
            // Cut our slots off before the abort, which would otherwise report the disconnect and
            // call remove() from inside this loop.
            c->socket->disconnect(this);
            c->socket->abort();
            c->socket->deleteLater();
        }
        if (c->accepted)
            emit client_disconnected(c->eventdevice_id);
    }
}

int SocketIoServer::connected_count() const {
    int n = 0;
    for (const auto& c : connections_)
        n += c->accepted ? 1 : 0;
    return n;
}

QStringList SocketIoServer::connected_devices() const {
    QStringList ids;
    for (const auto& c : connections_)
        if (c->accepted)
            ids << c->eventdevice_id;
    return ids;
}

void SocketIoServer::on_new_connection() {
    // One newConnection signal may stand for several waiting sockets, so take them until none is
    // left.
    while (server_ && server_->hasPendingConnections()) {
        QWebSocket* socket = server_->nextPendingConnection();
        const QNetworkRequest request = socket->request();
        const QUrl url = request.url();
        Json headers = Json::object();
        for (const QByteArray& name : request.rawHeaderList())
            headers[name.toStdString()] = request.rawHeader(name).toStdString();
        // Recorded before any check, so handshakes that are turned away below show up in
        // handshakes() as well.
        handshakes_.push_back(Json{{"path", url.path().toStdString()},
                                   {"query", url.query().toStdString()},
                                   {"headers", headers}});
        emit handshake_received();

        const QUrlQuery query(url);
        // "/socket.io/?EIO=4&transport=websocket" passes; EIO=3 or transport=polling is closed
        // with a policy violation and never gets a Connection.
        if (!url.path().startsWith(QLatin1String("/socket.io")) ||
            query.queryItemValue(QStringLiteral("EIO")) != QLatin1String("4") ||
            query.queryItemValue(QStringLiteral("transport")) != QLatin1String("websocket")) {
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("Unsupported transport"));
            socket->deleteLater();
            continue;
        }
        auto c = std::make_unique<Connection>();
        c->socket = socket;
        c->eventdevice_id = QString::fromUtf8(request.rawHeader("X-Event-Device-ID"));
        c->authorization = request.rawHeader("Authorization");
        c->sid = QStringLiteral("dev-%1").arg(next_sid_++);
        Connection* raw = c.get();
        // The socket arrives as a child of the QWebSocketServer. Taking it over leaves its
        // deletion to remove() and drop_all().
        socket->setParent(this);
        connect(socket, &QWebSocket::textMessageReceived, this, [this, raw](const QString& text) { on_text(raw, text); });
        connect(socket, &QWebSocket::disconnected, this, [this, raw] { remove(raw); });
        connections_.push_back(std::move(c));
        // The Engine.IO open packet ("0") must be the first frame the client gets. It announces
        // the intervals in milliseconds, the same values that start_ping() turns into seconds for
        // the clock.
        raw->send("0" + to_compact_json(Json{{"sid", raw->sid.toStdString()},
                                             {"upgrades", Json::array()},
                                             {"pingInterval", ping_interval_ms_},
                                             {"pingTimeout", ping_timeout_ms_},
                                             {"maxPayload", 1000000}}));
        start_ping(raw);
    }
}

// Sends "2" at each interval and gives the client ping_timeout_ms_ to answer with "3", which
// on_text() takes as the sign to cancel the deadline. With 25000 and 20000 ms, a client that never
// answers is pinged at 25 s and aborted at 45 s; the socket's disconnected signal then leads to
// remove().
void SocketIoServer::start_ping(Connection* c) {
    c->ping = clock_->schedule_interval(this, ping_interval_ms_ / 1000.0, [this, c] {
        if (silent_)
            return;
        c->send("2");
        // Made once at the first ping and restarted by the later ones.
        if (!c->pong_deadline)
            c->pong_deadline = clock_->create_trigger(this, ping_timeout_ms_ / 1000.0, [this, c] {
                log_info("SocketIoServer: ping timeout of {}", c->sid);
                if (c->socket)
                    c->socket->abort();
            });
        c->pong_deadline->restart();
    });
}

// The first character is the Engine.IO packet type: 3 pong, 1 close, 4 message. For a message the
// second character is the Socket.IO type, so "40" connects the namespace and "41" leaves it.
// Anything else is ignored and the connection stays open.
void SocketIoServer::on_text(Connection* c, const QString& text) {
    if (text.isEmpty())
        return;
    const QChar type = text.front();
    if (type == QLatin1Char('3')) {
        ++pongs_;
        if (c->pong_deadline)
            c->pong_deadline->cancel();
        return;
    }
    if (type == QLatin1Char('1')) {
        c->socket->close();
        return;
    }
    if (type != QLatin1Char('4') || text.size() < 2)
        return;
    const QChar packet = text.at(1);
    if (packet == QLatin1Char('0')) {  // namespace connect
        // Three ways to pass, tried in order: no token is set, the header equals "JWT " plus the
        // token, or the check function takes the text after the four characters of "JWT " ("JWT
        // abc" gives it "abc").
        const bool authorised = token_.isEmpty() || c->authorization == "JWT " + token_.toUtf8() ||
                                (token_check_ && c->authorization.startsWith("JWT ") &&
                                 token_check_(QString::fromUtf8(c->authorization.mid(4))));
        const bool accepted = !refusing_ && authorised && !c->eventdevice_id.isEmpty();
        connects_.push_back(Json{{"eventDeviceId", c->eventdevice_id.toStdString()}, {"accepted", accepted}});
        if (!accepted) {
            // Refusing outranks a bad token, which outranks a missing device id. The socket is
            // left open after the error packet, so the client can try the connect again.
            const char* message = refusing_ ? "Connection refused" : !authorised ? "not authorized" : "no event device";
            c->send("44" + to_compact_json(Json{{"message", message}}));
            return;
        }
        // Set before the reply and the signal, so slots of client_connected already find the
        // device in connected_devices().
        c->accepted = true;
        c->send("40" + to_compact_json(Json{{"sid", c->sid.toStdString()}}));
        emit client_connected(c->eventdevice_id);
        // A repeated namespace connect on the same socket keeps the replay that is already
        // running.
        if (replay_ && !c->replay) {
            c->replay = std::make_unique<LapReplay>(*replay_, clock_);
            const QString id = c->eventdevice_id;
            // Capturing c is sound because the connection owns the replay and resets it before it
            // goes away itself.
            c->replay->on_sample = [c, id](const Json& sample) {
                c->send(event_frame(id + QStringLiteral("/telemetry"), sample));
            };
            c->replay->on_lap = [this, c, id](const Json& lap) {
                c->send(event_frame(id + QStringLiteral("/lap"), lap));
                // Each connection replays the lap on its own: the first one watching the car
                // hands it to the service, once.
                const auto first = std::find_if(connections_.begin(), connections_.end(), [&](const auto& other) {
                    return other->accepted && other->replay && other->eventdevice_id == id;
                });
                // With two connections of one device, both clients get the lap event but only the
                // one earlier in connections_ passes the lap to the sink. Once that one is gone,
                // the next takes its place.
                if (live_lap_sink_ && first != connections_.end() && first->get() == c) {
                    // Written out once, when a watched lap first ends (a start costs nothing).
                    if (replay_lines_.isEmpty() && replay_) replay_lines_ = recorded_lap_lines(*replay_);
                    live_lap_sink_(LiveLap{id.toStdString(), lap["lap_time"], lap["aggregates"],
                                           QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs), replay_lines_});
                }
            };
            // Started last, when both callbacks are in place.
            c->replay->start();
        }
        return;
    }
    if (packet == QLatin1Char('1')) {  // namespace disconnect
        c->socket->close();
        return;
    }
}

// Slot of a socket's disconnected signal. It finds the connection by address, and does nothing
// when the address is not in the list.
void SocketIoServer::remove(Connection* c) {
    for (auto it = connections_.begin(); it != connections_.end(); ++it) {
        if (it->get() != c)
            continue;
        // Taken out of the list before the signal below, so its slots no longer count this
        // connection; gone keeps the object alive until the function returns.
        std::unique_ptr<Connection> gone = std::move(*it);
        connections_.erase(it);
        if (gone->ping)
            gone->ping->cancel();
        if (gone->pong_deadline)
            gone->pong_deadline->cancel();
        gone->replay.reset();
        if (gone->socket) {
            gone->socket->disconnect(this);
            // This runs inside a signal of that very socket, so it must not be deleted on the
            // spot.
            gone->socket->deleteLater();
        }
        if (gone->accepted)
            emit client_disconnected(gone->eventdevice_id);
        return;
    }
}

int SocketIoServer::send_topic(const QString& eventdevice_id, const QString& topic, const Json& payload) {
    int sent = 0;
    const std::string frame = event_frame(eventdevice_id + QLatin1Char('/') + topic, payload);
    for (const auto& c : connections_) {
        if (c->accepted && c->eventdevice_id == eventdevice_id) {
            c->send(frame);
            ++sent;
        }
    }
    return sent;
}

int SocketIoServer::send_topic_binary(const QString& eventdevice_id, const QString& topic, const QByteArray& payload) {
    int sent = 0;
    // "45" is a binary event and "1-" its number of attachments. The payload's place in the array
    // is held by the placeholder with num 0, which points to the first binary frame after this
    // text.
    const std::string frame =
        "451-" + to_compact_json(Json::array({(eventdevice_id + QLatin1Char('/') + topic).toStdString(),
                                              Json{{"_placeholder", true}, {"num", 0}}}));
    for (const auto& c : connections_) {
        if (c->accepted && c->eventdevice_id == eventdevice_id && c->socket) {
            // The binary frame has to follow its text frame directly, since the client matches
            // attachments by order.
            c->send(frame);
            c->socket->sendBinaryMessage(payload);
            ++sent;
        }
    }
    return sent;
}

int SocketIoServer::send_raw(const QString& eventdevice_id, const QByteArray& text, const QList<QByteArray>& attachments) {
    int sent = 0;
    const QString frame = QString::fromUtf8(text);
    for (const auto& c : connections_) {
        if (c->accepted && c->eventdevice_id == eventdevice_id && c->socket) {
            // Nothing is added or checked here: the caller supplies the packet type digits and an
            // attachment count that does or does not match.
            c->socket->sendTextMessage(frame);
            for (const QByteArray& attachment : attachments)
                c->socket->sendBinaryMessage(attachment);
            ++sent;
        }
    }
    return sent;
}

}  // namespace velmor::dev
