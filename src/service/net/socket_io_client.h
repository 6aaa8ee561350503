#pragma once
// Our Socket.IO client: Engine.IO protocol 4 over one QWebSocket (the WebSocket transport only,
// no long polling), one namespace per client, events in both directions, binary attachments on
// the way in, the server's ping answered with a pong, and its own reconnection with a growing
// wait (1, 2, 4, 8, 16, then 30 s). The client lives on the thread that made it (the GUI
// thread); every signal is emitted there. Waits and the ping watchdog run on the Clock, so
// tests drive them with a FakeClock.
//
//   SocketIoClient client(QUrl("https://live.example:5000"), options);
//   client.set_header_provider([] { return Headers{{"Authorization", "JWT ..."}}; });
//   connect(&client, &SocketIoClient::event_received, ...);
//   client.open();

#include "core/clock.h"
#include "core/json.h"
#include "service/net/blocking_http.h"

#include <QAbstractSocket>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QWebSocket;

namespace velmor {

namespace socketio {

// The Engine.IO protocol revision spoken on the wire ("EIO=4").
inline constexpr int ENGINE_IO_PROTOCOL = 4;

// Engine.IO packet types (the first character of every frame).
enum class EngineType : char { Open = '0', Close = '1', Ping = '2', Pong = '3', Message = '4', Upgrade = '5', Noop = '6' };

// Socket.IO packet types (the first character after the Engine.IO "4").
enum class PacketType : int { Connect = 0, Disconnect = 1, Event = 2, Ack = 3, ConnectError = 4, BinaryEvent = 5, BinaryAck = 6 };

struct Packet {
    PacketType type = PacketType::Event;
    std::string nsp = "/";
    std::optional<long long> id;  // acknowledgement id
    Json data;                    // null: no data
    int attachments = 0;          // binary packets only

    bool operator==(const Packet&) const = default;
};

// The text form of a Socket.IO packet, without the Engine.IO "4" in front:
// 2["name",{"a":1}], 2/live,7["name"], 0, 451-["name",{"_placeholder":true,"num":0}].
std::string encode(const Packet& packet);
// Reads the text form; nullopt for a text that is no Socket.IO packet.
std::optional<Packet> decode(std::string_view text);

// Replaces every {"_placeholder": true, "num": n} in data by attachment n as a binary value.
// False when a placeholder names a missing attachment.
bool fill_placeholders(Json& data, const std::vector<QByteArray>& attachments);

// The wait before reconnection attempt number attempt (1 for the first): base × 2^(attempt − 1),
// at most max_delay. The exponent is capped, so any attempt count gives max_delay at worst.
double backoff_delay(long long attempt, double base = 1.0, double max_delay = 30.0);

// The address of the Engine.IO WebSocket for a server address (http, https, ws or wss):
// ws(s)://host:port/socket.io/?EIO=4&transport=websocket.
QUrl websocket_url(const QUrl& endpoint, const QString& path = QStringLiteral("/socket.io/"));

}  // namespace socketio

struct SocketIoOptions {
    QString path = QStringLiteral("/socket.io/");
    QString nsp = QStringLiteral("/");
    QString origin;                 // the Origin header; empty: none
    bool reconnection = true;       // reconnect after a failure or a drop until close()
    double reconnect_delay = 1.0;
    double reconnect_delay_max = 30.0;
    double connect_timeout = 20.0;  // seconds from opening the socket to the namespace's answer
    std::optional<QSslConfiguration> ssl;  // TLS settings of wss:// connections
    bool debug = false;             // packet-level debug log lines (never headers or payloads)
    QString log_name = QStringLiteral("SocketIoClient");
};

class SocketIoClient : public QObject {
    Q_OBJECT
public:
    // Headers of the WebSocket handshake, asked for anew before every attempt (so a token
    // refreshed meanwhile is the one sent).
    using HeaderProvider = std::function<Headers()>;

    enum class State { Idle, Connecting, Connected, Waiting, Closed };
    Q_ENUM(State)

    SocketIoClient(QUrl endpoint, SocketIoOptions options = {}, QObject* parent = nullptr);
    ~SocketIoClient() override;

    void set_header_provider(HeaderProvider provider);

    // Starts connecting (and, with reconnection on, keeps doing so until close()).
    void open();
    // Ends the connection for good: no further attempt; emits disconnected("io client
    // disconnect") when it was connected.
    void close();

    // Ends the current connection as a drop does (disconnected(reason), then the reconnection
    // waits); nothing when not connected.
    void drop_connection(const QString& reason);

    // Sends an event with its arguments (an array; anything else is sent as the one argument).
    // False when not connected: the event is dropped.
    bool send_event(const QString& name, const Json& args = Json::array());

    State state() const { return state_; }
    bool is_connected() const { return state_ == State::Connected; }
    QUrl endpoint() const { return endpoint_; }
    // Failed attempts since the last successful connect.
    long long attempts() const { return attempts_; }
    // The Engine.IO session id of the current connection (empty when none).
    QString sid() const { return sid_; }

signals:
    // The namespace accepted the connection.
    void connected();
    // An established connection ended ("io server disconnect", "transport close",
    // "ping timeout", "io client disconnect", ...).
    void disconnected(const QString& reason);
    // The server refused the connection: its connect-error data, or the HTTP refusal of the
    // handshake as {"message": text}. Emitted for every refusal.
    void connect_error(const velmor::Json& data);
    // An attempt ended without a connection: the error's kind ("ConnectionError",
    // "TimeoutError", ...) and text. A refusal emits connect_error first.
    void connect_failed(const QString& kind, const QString& message);
    // The next attempt waits delay_s seconds (attempt: its number since the last connect).
    void reconnect_scheduled(double delay_s, long long attempt);
    // An event of the namespace: its name and its arguments (an array).
    void event_received(const QString& name, const velmor::Json& args);

private:
    void start_attempt();
    void on_text(const QString& text);
    void on_binary(const QByteArray& data);
    void on_socket_closed();
    void on_socket_error(QAbstractSocket::SocketError error);
    void handle_packet(socketio::Packet packet);
    void fail_attempt(const QString& kind, const QString& message);
    void end_connection(const QString& reason);
    void schedule_retry();
    void drop_socket();
    void send_text(const std::string& text);
    void arm_ping_watchdog();
    void debug(const std::string& text) const;

    QUrl endpoint_;
    SocketIoOptions options_;
    HeaderProvider header_provider_;
    QWebSocket* socket_ = nullptr;
    State state_ = State::Idle;
    long long attempts_ = 0;
    QString sid_;
    double ping_interval_ = 25.0;
    double ping_timeout_ = 20.0;
    bool attempt_failed_ = false;  // the current attempt has already been reported
    ClockEventPtr retry_;
    ClockEventPtr connect_watchdog_;
    ClockEventPtr ping_watchdog_;
    // A binary event waiting for its attachments.
    std::optional<socketio::Packet> pending_binary_;
    std::vector<QByteArray> attachments_;
    std::int64_t attachment_bytes_ = 0;  // of attachments_
};

}  // namespace velmor
