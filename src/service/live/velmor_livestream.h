#pragma once
// The live-telemetry client of one login. On the GraphQL backend it opens one Socket.IO
// connection per registered event device, straight to the device's live-stream host, and builds
// the lap notices itself; on the REST backend it talks to the event bus over one WebSocket and
// passes the bus's messages on unchanged. Both forms deliver the same events with the same
// payloads, as signals on the GUI thread, each through one queued call in the order of their
// causes.
//
// Everything runs on the GUI thread (Qt's asynchronous sockets); the waits (back-off, lap-count
// fallback, event-bus reconnect, keep-alive and pings) run on the Clock.
//
// The login token is read from the TokenHolder at every (re)connect, so a token refreshed
// meanwhile is the one presented. It never travels over a connection without TLS, except to the
// local machine and to hosts of the multicast-DNS ".local" domain.
//
//   auto live = new VelmorLivestream(token_holder, root);
//   connect(live, &VelmorLivestream::on_sensor_data, dashboard, ...);
//   connect(live, &VelmorLivestream::reconnect_toast, root, [](const QString& t) { uix::toast(t); });
//   live->open_connection(url, get_json_header_token(*token_holder));
//   live->register_sensor_data(eventdevice.id, eventdevice.processor_instance_host);

#include "core/clock.h"
#include "core/json.h"
#include "service/api/token_holder.h"
#include "service/net/blocking_http.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QWebSocket;

namespace velmor {

class SocketIoClient;

// The environment settings of the Socket.IO form (VELMOR_SOCKETIO_URI, _PROTOCOL, _ORIGIN,
// _DEBUG, VELMOR_BROADCASTER_HOST, _PORT); unset variables are nullopt.
struct SocketIoEnvironment {
    std::optional<std::string> uri;
    std::optional<std::string> protocol;
    std::optional<std::string> origin;
    std::optional<std::string> debug;
    std::optional<std::string> broadcaster_host;
    std::optional<std::string> broadcaster_port;

    static SocketIoEnvironment from_process();
    // VELMOR_SOCKETIO_DEBUG lower-cased is "1", "true" or "yes".
    bool debug_enabled() const;
};

// The loopback host name of the local machine.
inline constexpr const char* LOCAL_HOST_NAME = "localhost";

// The Socket.IO endpoint of a device's live-stream host ("https://live.example:5000"): the
// environment's address, else the base address, else the host (processor_instance_host, else
// the broadcaster host, else the local machine) with its port (else the broadcaster port, else
// 5000). An IPv6 host is written in brackets.
std::string socketio_endpoint(const std::optional<std::string>& base_address,
                              const std::optional<std::string>& processor_instance_host,
                              const SocketIoEnvironment& env);
// The Origin header for an endpoint: the environment's, else the local web application
// ("http://localhost:3000") for http:// and ws:// endpoints, else web_app_origin (may be empty:
// no Origin header).
std::string socketio_origin(const std::string& endpoint, const SocketIoEnvironment& env,
                            const std::string& web_app_origin);
// The authorisation value in headers: "Authorization" without a leading "Bearer " and then
// "JWT ", trimmed ("" when absent).
std::string socketio_authorization(const Headers& headers);
// True when a login token may be sent to this address: TLS (https, wss), or a host on the local
// machine (its loopback name, 127.0.0.0/8, ::1) or in the ".local" domain.
bool token_allowed_for(const QUrl& url);

// The Socket.IO handshake headers of an event device: "Authorization": "JWT " and the token
// (only where token_allowed_for(endpoint)), then "X-Event-Device-ID": the id.
Headers socketio_handshake_headers(const std::string& token, const std::string& eventdevice_id,
                                   const std::string& endpoint);
// The event-bus handshake headers: the headers given to open_connection with, when a token is
// given, their "Authorization" replaced by "Bearer " and that token; "Authorization" is dropped
// where token_allowed_for(url) is false.
Headers eventbus_handshake_headers(const Headers& given, const std::optional<std::string>& token, const QUrl& url);

// A Socket.IO payload as a value: bytes decoded as UTF-8, text parsed as JSON (text that is not
// JSON becomes {"value": text}), anything else unchanged; an empty or false value becomes {}.
Json parse_socketio_payload(const Json& raw);
// The "values" of a telemetry sample: its "values" list when it is a map holding one; [] when it
// is no map; else one {"name", "value"} per key whose value is not null, in the map's order.
Json telemetry_values(const Json& sample);
// The current UTC time as ISO-8601 text ending in "Z", microseconds included when not zero.
std::string iso_utc_now();
// 32 lower-case hexadecimal digits of a new time-based (version 1) UUID.
std::string time_uuid_hex();

class VelmorLivestream : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool is_on_dashboard_page READ is_on_dashboard_page WRITE set_is_on_dashboard_page NOTIFY
                   is_on_dashboard_page_changed)

public:
    static constexpr double PING_DELAY = 5.0;
    static constexpr double WEBSOCKET_PING_INTERVAL = 10.0;
    static constexpr double WEBSOCKET_PING_TIMEOUT = 5.0;
    static constexpr double SOCKETIO_RECONNECT_DELAY = 1.0;
    static constexpr double SOCKETIO_RECONNECT_DELAY_MAX = 30.0;
    // A lap notice this soon after the previous one of the same device is a duplicate.
    static constexpr double LAP_NOTICE_MIN_GAP = 5.0;
    // A change of "LapCount" raises a notice this long after it unless a lap message came.
    static constexpr double LAP_COUNT_FALLBACK_DELAY = 1.0;
    // The event bus connects again this long after a connection ended.
    static constexpr double EVENTBUS_RECONNECT_DELAY = 1.0;
    static constexpr const char* RECONNECT_TOAST_TEXT = "Reconnecting: Your local internet is unstable";

    explicit VelmorLivestream(QObject* parent = nullptr);
    explicit VelmorLivestream(TokenHolderPtr token, QObject* parent = nullptr);
    ~VelmorLivestream() override;

    // The login token read at every (re)connect. Without one, the "Authorization" header given
    // to open_connection is used as it is.
    void set_token_holder(TokenHolderPtr token);
    // Which form a call takes: true the Socket.IO form, false (or a throw) the event-bus form.
    // Asked anew at each call; use_graphql_backend() unless replaced.
    void set_backend_selector(std::function<bool()> use_graphql);
    // The Socket.IO settings; read from the process environment at each registration unless set.
    void set_socketio_environment(std::optional<SocketIoEnvironment> env);
    // The origin of the service's web application, the Origin of TLS endpoints (a deployment
    // setting: the origin of the connection profile's site address); none until set.
    void set_web_app_origin(std::string origin);

    // Socket.IO form: keeps url as the Socket.IO base address and header as the Socket.IO
    // headers, dispatches on_connection_open; opens nothing. Event-bus form: connects to url
    // with header in the handshake, and reconnects 1.0 s after every end until close_connection.
    void open_connection(const QString& url, const Headers& header = Json::object());
    // Ends every connection for good and forgets every table.
    void close_connection();
    // Socket.IO form: starts the device's connection (nothing when it has one). Event-bus
    // form: sends the device's five register frames (the host is not used).
    void register_sensor_data(const Json& eventdevice_id,
                              const std::optional<std::string>& processor_instance_host = std::nullopt);
    void unregister_sensor_data(const Json& eventdevice_id);
    // Socket.IO form: on_list_telemetry_sessions with the registered ids. Event-bus form: asks
    // the bus; the answer arrives as on_list_telemetry_sessions.
    void list_telemetry_sessions();

    bool is_on_dashboard_page() const { return on_dashboard_; }
    void set_is_on_dashboard_page(bool on);

    QString reply_uuid() const { return reply_uuid_; }
    bool running() const { return running_; }
    // The registered event devices of the Socket.IO form, in registration order.
    std::vector<std::string> registered_ids() const;
    // The Socket.IO client of a registered device (null when none).
    SocketIoClient* socketio_client(const std::string& eventdevice_id) const;
    // The endpoint a registered device connects to ("" when none).
    std::string socketio_endpoint_of(const std::string& eventdevice_id) const;
    // The event-bus socket of the current (or last) connection.
    QWebSocket* eventbus_socket() const { return ws_; }

    // The text form of an event-device id: text as it is, a whole number in decimal.
    static std::string id_text(const Json& id);

signals:
    void on_telemetry_stream_started(const velmor::Json& eventdevice_id, const velmor::Json& device_id);
    void on_telemetry_stream_ended(const velmor::Json& eventdevice_id, const velmor::Json& device_id);
    void on_list_telemetry_sessions(const velmor::Json& telemetry_eventdevices);
    void on_eventdevice(const velmor::Json& message);
    void on_sensor_data(const velmor::Json& sensor_data);
    void on_connection_error(const QString& details);
    void on_connection_open();
    void on_connection_close();

    // The event-bus connection ended while the dashboard was shown: the UI layer shows this
    // text as a toast (this library shows nothing). Emitted on the GUI thread, once per drop.
    void reconnect_toast(const QString& text);
    void is_on_dashboard_page_changed();

private:
    struct Device {
        std::string id;
        std::string endpoint;
        QPointer<SocketIoClient> client;
        bool error_reported = false;
        bool cleartext_warned = false;
    };

    bool graphql_form() const;
    template <typename F>
    void dispatch(F fn);

    // Socket.IO form.
    void register_socketio(const std::string& id, const std::optional<std::string>& host);
    Device* find_device(const std::string& id);
    const Device* find_device(const std::string& id) const;
    bool is_current(const std::string& id, const SocketIoClient* client) const;
    Headers socketio_headers_for(const std::string& id, const std::string& endpoint);
    void on_socketio_event(const std::string& id, const QString& name, const Json& args);
    void handle_telemetry(const std::string& id, const Json& payload);
    void raise_lap_notice(const std::string& id, const Json& payload, const char* source);
    void check_lap_change(const std::string& id, const Json& sample);
    void forget_lap_state(const std::string& id);

    // Event-bus form.
    void start_bus_connection();
    void on_bus_open(QWebSocket* ws);
    void on_bus_message(const QString& text);
    void on_bus_error(QWebSocket* ws);
    void on_bus_closed(QWebSocket* ws);
    void stop_bus_timers();
    void send_bus_frame(const std::string& text);
    bool send_on(QWebSocket* ws, const std::string& text);
    Headers bus_headers() const;

    TokenHolderPtr token_;
    std::function<bool()> use_graphql_;
    std::optional<SocketIoEnvironment> env_override_;
    std::string web_app_origin_;
    QString reply_uuid_;
    bool running_ = false;
    bool closed_ = false;
    bool on_dashboard_ = false;

    // Socket.IO form.
    std::optional<std::string> socketio_base_;
    Headers socketio_headers_ = Json::object();
    std::vector<Device> devices_;
    std::map<std::string, long long> last_lap_count_;
    std::map<std::string, double> last_lap_notice_;
    std::map<std::string, ClockEventPtr> pending_fallback_;

    // Event-bus form.
    QString bus_url_;
    Headers bus_header_ = Json::object();
    QWebSocket* ws_ = nullptr;
    bool bus_started_ = false;
    bool bus_error_reported_ = false;
    ClockEventPtr bus_reconnect_;
    ClockEventPtr keep_alive_;
    ClockEventPtr ws_ping_;
    ClockEventPtr pong_watchdog_;
};

}  // namespace velmor
