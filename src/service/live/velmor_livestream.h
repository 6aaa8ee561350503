#pragma once
// The live-telemetry client of one login. On the GraphQL backend it opens one Socket.IO
// connection per registered event device, straight to the device's live-stream host, and builds
// the lap notices itself; on the REST backend it talks to the event bus over one WebSocket and
// passes the bus's messages on unchanged. Both forms deliver the same events with the same
// payloads, as signals on the GUI thread, each through one queued call in the order of their
// causes.
//
// The two forms are transports of their own (SocketIoLivestreamTransport,
// EventBusLivestreamTransport behind LivestreamTransport); this facade asks the backend at every
// call and hands the call to that form's transport with the id in its text form; the
// transports emit the events on this object.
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

#include "core/json.h"
#include "service/api/token_holder.h"
#include "service/live/event_bus_livestream_transport.h"
#include "service/live/livestream_transport.h"
#include "service/live/socket_io_livestream_transport.h"
#include "service/net/blocking_http.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWebSocket;

namespace velmor {

class VelmorLivestream : public LivestreamEvents {
    Q_OBJECT
    Q_PROPERTY(bool is_on_dashboard_page READ is_on_dashboard_page WRITE set_is_on_dashboard_page NOTIFY
                   is_on_dashboard_page_changed)

public:
    static constexpr double PING_DELAY = EventBusLivestreamTransport::PING_DELAY;
    static constexpr double WEBSOCKET_PING_INTERVAL = EventBusLivestreamTransport::WEBSOCKET_PING_INTERVAL;
    static constexpr double WEBSOCKET_PING_TIMEOUT = EventBusLivestreamTransport::WEBSOCKET_PING_TIMEOUT;
    static constexpr double SOCKETIO_RECONNECT_DELAY = SocketIoLivestreamTransport::RECONNECT_DELAY;
    static constexpr double SOCKETIO_RECONNECT_DELAY_MAX = SocketIoLivestreamTransport::RECONNECT_DELAY_MAX;
    static constexpr double LAP_NOTICE_MIN_GAP = SocketIoLivestreamTransport::LAP_NOTICE_MIN_GAP;
    static constexpr double LAP_COUNT_FALLBACK_DELAY = SocketIoLivestreamTransport::LAP_COUNT_FALLBACK_DELAY;
    static constexpr double EVENTBUS_RECONNECT_DELAY = EventBusLivestreamTransport::RECONNECT_DELAY;
    static constexpr const char* RECONNECT_TOAST_TEXT = EventBusLivestreamTransport::RECONNECT_TOAST_TEXT;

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

    bool is_on_dashboard_page() const { return context_.on_dashboard; }
    void set_is_on_dashboard_page(bool on);

    QString reply_uuid() const { return eventbus_->reply_uuid(); }
    bool running() const { return socketio_->running() || eventbus_->running(); }
    // The registered event devices of the Socket.IO form, in registration order.
    std::vector<std::string> registered_ids() const { return socketio_->registered_ids(); }
    // The Socket.IO client of a registered device (null when none).
    SocketIoClient* socketio_client(const std::string& eventdevice_id) const { return socketio_->client(eventdevice_id); }
    // The endpoint a registered device connects to ("" when none).
    std::string socketio_endpoint_of(const std::string& eventdevice_id) const {
        return socketio_->endpoint_of(eventdevice_id);
    }
    // The event-bus socket of the current (or last) connection.
    QWebSocket* eventbus_socket() const { return eventbus_->socket(); }
    // The most live samples of either form that waited for the GUI thread at once.
    long long most_waiting_samples() const {
        return std::max(socketio_->most_waiting_samples(), eventbus_->most_waiting_samples());
    }
    // Live samples of one form that may wait for the GUI thread (MAX_PENDING_LIVE_SAMPLES).
    void set_pending_sample_limit(long long limit) {
        socketio_->set_pending_sample_limit(limit);
        eventbus_->set_pending_sample_limit(limit);
    }

signals:
    // The events of both forms are those of LivestreamEvents (on_sensor_data, ...).
    void is_on_dashboard_page_changed();

private:
    // The transport of the backend of this moment.
    LivestreamTransport* transport() const;

    LivestreamContext context_;
    std::function<bool()> use_graphql_;
    // Both forms exist for the facade's life: the backend is asked anew at every call.
    SocketIoLivestreamTransport* socketio_;
    EventBusLivestreamTransport* eventbus_;
};

}  // namespace velmor
