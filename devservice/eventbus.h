#pragma once
// The devservice's event bus: one WebSocket endpoint on 127.0.0.1 ("ws://127.0.0.1:<port>/
// eventbus") where a client registers the addresses it wants to hear ({"type": "register",
// "address": ...}), and the bus pushes {"type": "rec", "address", "body"} frames to every
// connection that registered the address. "listTelemetryStreamSessions" is answered on the
// sender's reply address with the streaming event devices. A replay streams a recorded lap of
// an event device at its real rate: "telemetryStreamStarted", "sensorData.<id>" samples and
// "event.<id>" lap notices. Tests can drop every connection, stop and restart the bus or hold
// the replays.
//
// Lives on the thread that made it; the test knobs must be called on that thread.

#include "core/clock.h"
#include "core/json.h"
#include "devservice/live_replay.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <map>
#include <memory>
#include <vector>

class QTcpServer;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

namespace velmor::dev {

class EventBus : public QObject {
    Q_OBJECT
public:
    // clock: the clock of the replays (null: Clock::instance()).
    explicit EventBus(Clock* clock = nullptr, QObject* parent = nullptr);
    ~EventBus() override;

    bool listen(quint16 port = 0);
    void close();
    bool is_listening() const;
    quint16 port() const { return port_; }
    // "ws://127.0.0.1:<port>/eventbus".
    QUrl url() const;

    // The token the handshake must present ("Bearer <token>"); empty: any. A handshake
    // without it is answered 401 and closed.
    void set_token(const QString& token);
    // Aborts every connection (the bus keeps listening).
    void drop_all();

    // Sends a message to every connection that registered the address; returns how many got it.
    int publish(const QString& address, const Json& body);
    // Sends one frame text as it is to every connection (malformed frames for tests).
    void send_raw(const QString& text);

    // Streams the lap of eventdevice_id (device_id: its device) until stop_replay().
    void start_replay(const Json& eventdevice_id, const Json& device_id, RecordedLap lap);
    void stop_replay(const Json& eventdevice_id);
    // Told of every lap a replay finishes, after its lap notice went out.
    void set_live_lap_sink(LiveLapSink sink) { live_lap_sink_ = std::move(sink); }
    // Holds every replay (LapReplay::hold: no samples, the streams stay open, as a car standing
    // in the pits) or lets them go on.
    void hold_replays(bool held);
    // The event devices that stream now, in start order.
    Json streaming() const;

    // Every text frame received, oldest first.
    QStringList frames() const { return frames_; }
    void clear_frames() { frames_.clear(); }
    int connection_count() const { return static_cast<int>(connections_.size()); }
    // Addresses registered on any open connection.
    QSet<QString> registered() const;
    // Headers of every handshake so far, oldest first.
    Json handshakes() const { return handshakes_; }

signals:
    void frame_received(const QString& text);
    void client_connected();
    void client_disconnected();

private:
    struct Connection {
        QWebSocket* socket = nullptr;
        QSet<QString> addresses;
    };
    struct Replay {
        Json eventdevice_id;
        Json device_id;
        std::unique_ptr<LapReplay> player;
    };
    void on_tcp_connection();
    void check_handshake(QTcpSocket* socket);
    void on_new_connection();
    void on_text(Connection* c, const QString& text);
    void remove(Connection* c);

    Clock* clock_;
    QTcpServer* tcp_ = nullptr;
    QWebSocketServer* server_ = nullptr;
    quint16 port_ = 0;
    QString token_;
    std::vector<std::unique_ptr<Connection>> connections_;
    std::vector<Replay> replays_;
    QStringList frames_;
    Json handshakes_ = Json::array();
    LiveLapSink live_lap_sink_;
};

}  // namespace velmor::dev
