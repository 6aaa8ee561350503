#pragma once
// The devservice's Socket.IO endpoint (Engine.IO protocol 4, WebSocket transport) on
// 127.0.0.1: the live-stream host of event devices. A client names its event device in the
// handshake ("X-Event-Device-ID") and presents the login token ("Authorization: JWT <token>");
// the server then streams topics "<id>/telemetry" and "<id>/lap" (a recorded lap at its real
// rate when replay is on) and whatever a test sends. Tests can drop every connection, refuse
// namespace connects, or stop and restart the server on the same port.
//
// Lives on the thread that made it; the test knobs must be called on that thread.

#include "core/clock.h"
#include "core/json.h"
#include "devservice/live_replay.h"

#include <QObject>
#include <functional>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>
#include <vector>

class QWebSocket;
class QWebSocketServer;

namespace velmor::dev {

class SocketIoServer : public QObject {
    Q_OBJECT
public:
    // clock: the clock of the replay and of the pings (null: Clock::instance()).
    explicit SocketIoServer(Clock* clock = nullptr, QObject* parent = nullptr);
    ~SocketIoServer() override;

    // Listens on 127.0.0.1 (0: a free port). False when the port cannot be bound.
    bool listen(quint16 port = 0);
    // Stops listening and aborts every connection (listen() may follow, on the same port).
    void close();
    bool is_listening() const;
    quint16 port() const { return port_; }
    // "http://127.0.0.1:<port>".
    QUrl url() const;

    // The token a namespace connect must present ("JWT <token>"); empty: any.
    void set_token(const QString& token);
    // A further test of the presented token (the bare token text), for tokens issued after the
    // start (the GraphQL form's logins); null: only the token of set_token().
    void set_token_check(std::function<bool(const QString&)> check) { token_check_ = std::move(check); }
    // Engine.IO ping interval and time-out announced and enforced (milliseconds).
    void set_ping(int interval_ms, int timeout_ms);
    // While on, sends no pings and expects no pongs (a peer that went silent).
    void set_silent(bool silent) { silent_ = silent; }
    // Refuses every namespace connect with a connect error while on.
    void set_refusing(bool refusing);
    // Aborts every connection (the server keeps listening).
    void drop_all();
    // Every connected event device streams this lap from its connect on (none: no replay).
    void set_replay(std::optional<RecordedLap> lap);
    // Told of every lap a connection's replay finishes, after its lap event went out.
    void set_live_lap_sink(LiveLapSink sink) { live_lap_sink_ = std::move(sink); }

    // Sends event "<id>/<topic>" with the payload to every connection of that event device;
    // returns how many got it.
    int send_topic(const QString& eventdevice_id, const QString& topic, const Json& payload);
    // As send_topic, with the payload as one binary attachment.
    int send_topic_binary(const QString& eventdevice_id, const QString& topic, const QByteArray& payload);
    // Sends one Engine.IO text frame as it is, then each attachment as a binary frame, to every
    // connection of that event device (malformed and oversized packets for tests).
    int send_raw(const QString& eventdevice_id, const QByteArray& text, const QList<QByteArray>& attachments = {});

    // Connections whose namespace connect was accepted.
    int connected_count() const;
    // Event devices of the accepted connections, in connect order.
    QStringList connected_devices() const;
    // Every WebSocket handshake so far: {"path", "query", "headers"} (headers as received).
    Json handshakes() const { return handshakes_; }
    // Namespace connects: accepted ones and refusals, as {"eventDeviceId", "accepted"}.
    Json connects() const { return connects_; }
    int pongs_received() const { return pongs_; }

signals:
    void client_connected(const QString& eventdevice_id);
    void client_disconnected(const QString& eventdevice_id);
    void handshake_received();

private:
    struct Connection;
    void on_new_connection();
    void on_text(Connection* c, const QString& text);
    void remove(Connection* c);
    void start_ping(Connection* c);

    Clock* clock_;
    QWebSocketServer* server_ = nullptr;
    quint16 port_ = 0;
    QString token_;
    std::function<bool(const QString&)> token_check_;
    int ping_interval_ms_ = 25000;
    int ping_timeout_ms_ = 20000;
    bool refusing_ = false;
    bool silent_ = false;
    std::optional<RecordedLap> replay_;
    QByteArray replay_lines_;
    LiveLapSink live_lap_sink_;
    std::vector<std::unique_ptr<Connection>> connections_;
    Json handshakes_ = Json::array();
    Json connects_ = Json::array();
    int pongs_ = 0;
    long long next_sid_ = 1;
};

}  // namespace velmor::dev
