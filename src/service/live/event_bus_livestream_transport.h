#pragma once
// The live stream of the REST backend: one WebSocket to the event bus, whose messages are passed
// on unchanged by their address. The connection is made again EVENTBUS_RECONNECT_DELAY after
// every end until close(); a keep-alive frame every PING_DELAY and a WebSocket ping every
// WEBSOCKET_PING_INTERVAL (a connection without its pong within WEBSOCKET_PING_TIMEOUT is dead)
// run on the Clock.

#include "service/live/livestream_transport.h"

#include "core/clock.h"

#include <QString>
#include <memory>
#include <optional>
#include <string>

class QWebSocket;

namespace velmor {

// The event-bus handshake headers: the headers given to open with, when a token is given, their
// "Authorization" replaced by "Bearer " and that token; "Authorization" is dropped where
// is_secure_address(url) is false.
Headers eventbus_handshake_headers(const Headers& given, const std::optional<std::string>& token, const QUrl& url);

class EventBusLivestreamTransport : public LivestreamTransport {
    Q_OBJECT

public:
    static constexpr double PING_DELAY = 5.0;
    static constexpr double WEBSOCKET_PING_INTERVAL = 10.0;
    static constexpr double WEBSOCKET_PING_TIMEOUT = 5.0;
    // The event bus connects again this long after a connection ended.
    static constexpr double RECONNECT_DELAY = 1.0;
    static constexpr const char* RECONNECT_TOAST_TEXT = "Reconnecting: Your local internet is unstable";

    EventBusLivestreamTransport(const LivestreamContext& context, LivestreamEvents& events, QObject* parent = nullptr);
    ~EventBusLivestreamTransport() override;

    // Connects to url with header in the handshake (one connection loop: a second open only
    // replaces the address and headers of the next connect).
    void open(const QString& url, const Headers& header) override;
    void close() override;
    // Sends the device's five register frames (the host is not used).
    void subscribe(const std::string& id, const std::optional<std::string>& processor_instance_host) override;
    void unsubscribe(const std::string& id) override;
    // Asks the bus; its answer to reply_uuid() arrives as on_list_telemetry_sessions.
    void list_sessions() override;

    QString reply_uuid() const { return reply_uuid_; }
    // The socket of the current (or last) connection.
    QWebSocket* socket() const { return ws_; }

private:
    void start_connection();
    void on_open(QWebSocket* ws);
    void on_message(const QString& text);
    void on_error(QWebSocket* ws);
    void on_closed(QWebSocket* ws);
    void stop_timers();
    void send_device_frames(const char* type, const std::string& id);
    bool send_on(QWebSocket* ws, const std::string& text);
    Headers handshake_headers() const;

    QString reply_uuid_;
    QString url_;
    Headers header_ = Json::object();
    QWebSocket* ws_ = nullptr;
    bool closed_ = false;
    bool started_ = false;
    bool error_reported_ = false;
    ClockEventPtr reconnect_;
    ClockEventPtr keep_alive_;
    ClockEventPtr ws_ping_;
    ClockEventPtr pong_watchdog_;
};

}  // namespace velmor
