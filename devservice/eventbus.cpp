/*
 * Accepts plain TCP connections, checks the handshake's token, and passes accepted sockets to a
 * WebSocket server that never listens by itself. Each upgraded socket becomes a Connection whose
 * text frames edit its set of addresses, and publish() walks those sets to decide who gets a
 * message. Replays push their samples and lap notices through the same publish(), so they need no
 * knowledge of the clients. Replays and the token are kept apart from the connections: they
 * outlast close() and a new listen(), and a replay meanwhile publishes to nobody.
 */
#include "devservice/eventbus.h"

#include "core/log.h"

#include <QDateTime>
#include <QHostAddress>
#include <QNetworkRequest>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>

namespace velmor::dev {

namespace {

std::string rec_frame(const QString& address, const Json& body) {
    Json frame = Json::object();
    frame["type"] = "rec";
    frame["address"] = address.toStdString();
    frame["body"] = body;
    return to_compact_json(frame);
}

}  // namespace

// The clock is kept as a bare pointer and handed to each replay, so it has to outlive them.
EventBus::EventBus(Clock* clock, QObject* parent) : QObject(parent), clock_(clock ? clock : &Clock::instance()) {}

EventBus::~EventBus() {
    // The players' callbacks capture this bus, so they go before the connections do. Clearing the
    // list bypasses stop_replay(), so no telemetryStreamEnded goes out here.
    replays_.clear();
    close();
}

bool EventBus::listen(quint16 port) {
    // Makes a second listen() a restart: the old sockets and servers are gone before new ones are
    // made.
    close();
    // The handshake is read here first, so that a refused token gets an HTTP answer; the
    // WebSocket server then takes over the accepted ones.
    tcp_ = new QTcpServer(this);
    if (!tcp_->listen(QHostAddress::LocalHost, port)) {
        delete tcp_;
        tcp_ = nullptr;
        return false;
    }
    // With port 0 the system picks the port, so the real number is read back here for url().
    port_ = tcp_->serverPort();
    server_ = new QWebSocketServer(QStringLiteral("velmor-devservice"), QWebSocketServer::NonSecureMode, this);
    connect(tcp_, &QTcpServer::newConnection, this, &EventBus::on_tcp_connection);
    connect(server_, &QWebSocketServer::newConnection, this, &EventBus::on_new_connection);
    return true;
}

void EventBus::close() {
    drop_all();
    delete tcp_;  // closes the listening socket and the handshakes under way
    tcp_ = nullptr;
    if (server_) {
        server_->close();
        delete server_;
        server_ = nullptr;
    }
}

bool EventBus::is_listening() const { return tcp_ && tcp_->isListening(); }

void EventBus::on_tcp_connection() {
    // One newConnection signal can stand for several waiting sockets, hence the loop.
    while (tcp_ && tcp_->hasPendingConnections()) {
        QTcpSocket* socket = tcp_->nextPendingConnection();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { check_handshake(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // Bytes that arrived before readyRead was connected would not raise it again, so they are
        // checked at once.
        if (socket->bytesAvailable() > 0)
            check_handshake(socket);
    }
}

void EventBus::check_handshake(QTcpSocket* socket) {
    // Peeking leaves the request in the socket's buffer, because the WebSocket server must read
    // the same bytes again after the hand-over.
    const QByteArray head = socket->peek(16384);
    const qsizetype end = head.indexOf("\r\n\r\n");
    // The head may come in pieces: without its closing blank line the method just returns, and the
    // next readyRead looks again from the start. A head that fills 16384 bytes without ending is
    // cut off.
    if (end < 0) {
        if (head.size() >= 16384)
            socket->abort();
        return;
    }
    QByteArray authorization;
    // Splitting at the line feed leaves a carriage return on each line, which trimmed() removes.
    // If the header is repeated, the last one counts.
    for (const QByteArray& line : head.left(end).split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare("Authorization", Qt::CaseInsensitive) == 0)
            authorization = line.mid(colon + 1).trimmed();
    }
    // Cuts only the readyRead link to the bus, so later bytes don't start a second check. The
    // socket's own deleteLater link stays, and frees it after a refusal.
    socket->disconnect(this);
    if (!token_.isEmpty() && authorization != "Bearer " + token_.toUtf8()) {
        // A refused handshake is recorded with its Authorization value alone (empty if none was
        // sent); accepted ones are recorded with all headers in on_new_connection().
        Json headers = Json::object();
        headers["Authorization"] = authorization.toStdString();
        handshakes_.push_back(headers);
        socket->write("HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        socket->disconnectFromHost();
        return;
    }
    // From here the WebSocket side manages the socket, so it must no longer delete itself on
    // disconnect.
    QObject::disconnect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    server_->handleConnection(socket);
}

// The port is known only after a successful listen(), and may differ after a restart on port 0.
QUrl EventBus::url() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1/eventbus").arg(port_)); }

// Applies to handshakes checked from now on; open connections stay.
void EventBus::set_token(const QString& token) { token_ = token; }

void EventBus::drop_all() {
    // The list is emptied first, so a slot on client_disconnected already sees no connections.
    // Unhooking each socket before abort() keeps remove() from running as well, which gives one
    // signal per connection.
    auto connections = std::move(connections_);
    connections_.clear();
    for (auto& c : connections) {
        c->socket->disconnect(this);
        c->socket->abort();
        c->socket->deleteLater();
        emit client_disconnected();
    }
}

QSet<QString> EventBus::registered() const {
    QSet<QString> all;
    for (const auto& c : connections_)
        all.unite(c->addresses);
    return all;
}

void EventBus::on_new_connection() {
    while (server_ && server_->hasPendingConnections()) {
        QWebSocket* socket = server_->nextPendingConnection();
        const QNetworkRequest request = socket->request();
        Json headers = Json::object();
        for (const QByteArray& name : request.rawHeaderList())
            headers[name.toStdString()] = request.rawHeader(name).toStdString();
        handshakes_.push_back(headers);
        auto c = std::make_unique<Connection>();
        c->socket = socket;
        socket->setParent(this);
        // The handlers hold this pointer. It stays valid when the vector grows, since the
        // Connection itself lives on the heap.
        Connection* raw = c.get();
        connect(socket, &QWebSocket::textMessageReceived, this, [this, raw](const QString& text) { on_text(raw, text); });
        connect(socket, &QWebSocket::disconnected, this, [this, raw] { remove(raw); });
        connections_.push_back(std::move(c));
        emit client_connected();
    }
}

void EventBus::on_text(Connection* c, const QString& text) {
    // Recorded before parsing, so malformed frames show up in frames() too.
    frames_ << text;
    emit frame_received(text);
    Json frame;
    try {
        frame = parse_json(text.toStdString());
    } catch (const std::exception&) {
        return;
    }
    if (!frame.is_object() || !frame.contains("type") || !frame["type"].is_string())
        return;
    const std::string type = frame["type"].get<std::string>();
    const QString address = frame.contains("address") && frame["address"].is_string()
                                ? QString::fromStdString(frame["address"].get<std::string>())
                                : QString();
    if (type == "register" && !address.isEmpty()) {
        c->addresses.insert(address);
    } else if (type == "unregister") {
        c->addresses.remove(address);
    } else if (type == "send" && address == QLatin1String("listTelemetryStreamSessions")) {
        // The reply goes straight to the sender, whether or not it registered the reply address.
        if (frame.contains("replyAddress") && frame["replyAddress"].is_string())
            c->socket->sendTextMessage(QString::fromStdString(rec_frame(
                QString::fromStdString(frame["replyAddress"].get<std::string>()), Json{{"values", streaming()}})));
    }
}

void EventBus::remove(Connection* c) {
    for (auto it = connections_.begin(); it != connections_.end(); ++it) {
        if (it->get() != c)
            continue;
        // Keeps the Connection alive past the erase. The socket is in the middle of its own
        // disconnected signal, so it is freed later from the event loop.
        std::unique_ptr<Connection> gone = std::move(*it);
        connections_.erase(it);
        gone->socket->disconnect(this);
        gone->socket->deleteLater();
        emit client_disconnected();
        return;
    }
}

int EventBus::publish(const QString& address, const Json& body) {
    int sent = 0;
    std::string frame;
    for (const auto& c : connections_) {
        if (!c->addresses.contains(address) || c->socket->state() != QAbstractSocket::ConnectedState)
            continue;
        // The frame is built at the first match and reused, so publishing to an address nobody
        // registered costs no serialising.
        if (frame.empty())
            frame = rec_frame(address, body);
        c->socket->sendTextMessage(QString::fromStdString(frame));
        ++sent;
    }
    return sent;
}

void EventBus::send_raw(const QString& text) {
    for (const auto& c : connections_)
        c->socket->sendTextMessage(text);
}

Json EventBus::streaming() const {
    Json ids = Json::array();
    for (const auto& r : replays_)
        ids.push_back(r.eventdevice_id);
    return ids;
}

void EventBus::start_replay(const Json& eventdevice_id, const Json& device_id, RecordedLap lap) {
    // A restart first sends telemetryStreamEnded for the old replay, and the device moves to the
    // end of streaming().
    stop_replay(eventdevice_id);
    const QString id = QString::fromStdString(id_text(eventdevice_id));
    auto player = std::make_unique<LapReplay>(std::move(lap), clock_);
    // Turns the sample object into a list of pairs: {"speed": 50} becomes [{"name": "speed",
    // "value": 50}].
    player->on_sample = [this, id](const Json& sample) {
        publish(QStringLiteral("sensorData.") + id, Json{{"eventDeviceId", id.toStdString()}, {"values", [&] {
                                                             Json values = Json::array();
                                                             for (const auto& [k, v] : sample.items())
                                                                 values.push_back(Json{{"name", k}, {"value", v}});
                                                             return values;
                                                         }()}});
    };
    player->on_lap = [this, id, eventdevice_id, replay = player.get(), lines = QByteArray()](const Json& lap) mutable {
        // Taken from the system time, not from clock_, so a test clock doesn't change this stamp.
        const QString end = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
        Json notice = Json::object();
        notice["eventDeviceId"] = id.toStdString();
        notice["newLap"] = Json{{"duration", lap["lap_time"]}};
        notice["lapStats"] = Json{{"aggregates", lap["aggregates"]}};
        notice["timestamp"] = Json{{"$date", end.toStdString()}};
        // Kept by the service only when someone watched the lap being driven: a replay nobody
        // follows leaves the car's laps as they are.
        if (publish(QStringLiteral("event.") + id, notice) > 0 && live_lap_sink_) {
            // Written out once, when a watched lap first ends (a start costs nothing).
            if (lines.isEmpty()) lines = recorded_lap_lines(replay->lap());
            live_lap_sink_(LiveLap{eventdevice_id, lap["lap_time"], lap["aggregates"], end, lines});
        }
    };
    // Announced before start(), so clients hear of the stream before its first sample.
    publish(QStringLiteral("telemetryStreamStarted"), Json{{"eventDeviceId", eventdevice_id}, {"deviceId", device_id}});
    replays_.push_back(Replay{eventdevice_id, device_id, std::move(player)});
    replays_.back().player->start();
}

// Reaches only the replays running now; one started later is not held.
void EventBus::hold_replays(bool held) {
    for (auto& r : replays_)
        r.player->hold(held);
}

void EventBus::stop_replay(const Json& eventdevice_id) {
    for (auto it = replays_.begin(); it != replays_.end(); ++it) {
        // Compared as JSON values, so the number 7 and the string "7" are different devices. An
        // unknown id ends the loop without a notice.
        if (it->eventdevice_id != eventdevice_id)
            continue;
        it->player->stop();
        // Copied because the erase destroys the entry, while the notice goes out after it, when
        // streaming() no longer lists the device.
        const Json device_id = it->device_id;
        replays_.erase(it);
        publish(QStringLiteral("telemetryStreamEnded"), Json{{"eventDeviceId", eventdevice_id}, {"deviceId", device_id}});
        return;
    }
}

}  // namespace velmor::dev
