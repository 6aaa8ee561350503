#pragma once
// The live stream of the GraphQL backend: one Socket.IO connection per registered event device,
// straight to the device's live-stream host, with the lap notices built here from the device's
// lap topic and, failing that, from a change of its "LapCount". Reconnection (1, 2, 4, 8, 16,
// then 30 s) is the Socket.IO client's; the lap-count fallback waits on the Clock.

#include "service/live/livestream_transport.h"

#include "core/clock.h"

#include <QPointer>
#include <map>
#include <optional>
#include <string>
#include <vector>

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
// The Socket.IO handshake headers of an event device: "Authorization": "JWT " and the token
// (only where the login token may go: refuse_credentials_to; a device record may name any
// host), then "X-Event-Device-ID": the id.
Headers socketio_handshake_headers(const std::string& token, const std::string& eventdevice_id,
                                   const std::string& endpoint);

// A Socket.IO payload as a value: bytes decoded as UTF-8, text parsed as JSON (text that is not
// JSON becomes {"value": text}), anything else unchanged; an empty or false value becomes {}.
Json parse_socketio_payload(const Json& raw);
// The "values" of a telemetry sample: its "values" list when it is a map holding one; [] when it
// is no map; else one {"name", "value"} per key whose value is not null, in the map's order.
Json telemetry_values(const Json& sample);
// The current UTC time as ISO-8601 text ending in "Z", microseconds included when not zero.
std::string iso_utc_now();

class SocketIoLivestreamTransport : public LivestreamTransport {
    Q_OBJECT

public:
    static constexpr double RECONNECT_DELAY = 1.0;
    static constexpr double RECONNECT_DELAY_MAX = 30.0;
    // A lap notice this soon after the previous one of the same device is a duplicate.
    static constexpr double LAP_NOTICE_MIN_GAP = 5.0;
    // A change of "LapCount" raises a notice this long after it unless a lap message came.
    static constexpr double LAP_COUNT_FALLBACK_DELAY = 1.0;

    SocketIoLivestreamTransport(const LivestreamContext& context, LivestreamEvents& events, QObject* parent = nullptr);
    ~SocketIoLivestreamTransport() override;

    // The settings; read from the process environment at each registration unless set.
    void set_environment(std::optional<SocketIoEnvironment> env) { env_override_ = std::move(env); }
    // The Origin of TLS endpoints (the origin of the service's web application).
    void set_web_app_origin(std::string origin) { web_app_origin_ = std::move(origin); }

    // Keeps url as the base address and header as the headers, reports the open; opens nothing.
    void open(const QString& url, const Headers& header) override;
    void close() override;
    // Starts the device's connection (nothing when it has one).
    void subscribe(const std::string& id, const std::optional<std::string>& processor_instance_host) override;
    void unsubscribe(const std::string& id) override;
    // Answers with the registered ids.
    void list_sessions() override;

    // The registered event devices, in registration order.
    std::vector<std::string> registered_ids() const;
    // The client of a registered device (null when none).
    SocketIoClient* client(const std::string& id) const;
    // The endpoint a registered device connects to ("" when none).
    std::string endpoint_of(const std::string& id) const;

private:
    struct Device {
        std::string id;
        std::string endpoint;
        QPointer<SocketIoClient> client;
        bool error_reported = false;
        bool token_withheld_warned = false;
    };

    Device* find_device(const std::string& id);
    const Device* find_device(const std::string& id) const;
    bool is_current(const std::string& id, const SocketIoClient* client) const;
    void connect_client(SocketIoClient* client, const std::string& id, const std::string& endpoint);
    Headers headers_for(const std::string& id, const std::string& endpoint);
    void on_event(const std::string& id, const QString& name, const Json& args);
    void on_connect_failed(const std::string& id, const std::string& endpoint, const SocketIoClient* client,
                           const QString& kind, const QString& message);
    void handle_telemetry(const std::string& id, const Json& payload);
    void raise_lap_notice(const std::string& id, const Json& payload, const char* source);
    void check_lap_change(const std::string& id, const Json& sample);
    void forget_lap_state(const std::string& id);
    void report_error(const std::string& text);

    std::optional<SocketIoEnvironment> env_override_;
    std::string web_app_origin_;
    std::optional<std::string> base_;
    Headers headers_ = Json::object();
    std::vector<Device> devices_;
    std::map<std::string, long long> last_lap_count_;
    std::map<std::string, double> last_lap_notice_;
    std::map<std::string, ClockEventPtr> pending_fallback_;
};

}  // namespace velmor
