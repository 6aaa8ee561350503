/*
 * Holds one WebSocket to the event bus and turns its JSON frames into LivestreamEvents calls.
 * open() starts the connection; on_open sends the two global registrations, starts the timers and
 * reports the opening; on_message then sorts frames by address and queues an event for those that
 * have a receiver. When the socket ends, on_closed stops the timers and schedules start_connection
 * again unless close() has set closed_. Slots compare their socket with ws_, so signals of a
 * replaced socket are ignored. Registered device ids are not kept here, so a caller has to
 * subscribe again after a reconnect.
 */
#include "service/live/event_bus_livestream_transport.h"

#include "core/errors.h"
#include "core/input_limits.h"
#include "core/log.h"
#include "core/text.h"
#include "core/uuid.h"
#include "service/api/registration.h"
#include "service/net/address_rules.h"

#include <QLoggingCategory>
#include <algorithm>
#include <QNetworkRequest>
#include <QPointer>
#include <QWebSocket>
#include <chrono>

namespace velmor {

namespace {

constexpr const char* kEventBusLog = "EventBusLivestreamTransport";

// The trace of every event-bus frame: off unless enabled
// (QT_LOGGING_RULES="velmor.livestream.frames.debug=true"), so that a busy stream neither pays for
// the line nor floods the log.
Q_LOGGING_CATEGORY(frame_trace, "velmor.livestream.frames", QtInfoMsg)

std::string compact_frame(const char* type, const std::string& address) {
    Json frame = Json::object();
    frame["type"] = type;
    frame["address"] = address;
    return to_compact_json(frame);
}

constexpr const char* kKeepAliveFrame = "{ \"type\": \"ping\" }";
// Prefixes that take the event-device id at their end: id 42 gives "event.42" up to
// "alertmsgAck.42". Removing one here stops both its register and its unregister frame.
constexpr const char* kDeviceAddresses[] = {"event.", "sensorData.", "overviewData.", "alertmessage.", "alertmsgAck."};

}  // namespace

Headers eventbus_handshake_headers(const Headers& given, const std::optional<std::string>& token, const QUrl& url) {
    Headers headers = given.is_object() ? given : Json::object();
    const bool allowed = !refuse_credentials_to(url);
    // The given Authorization goes in two cases: a token replaces it, or the address may not
    // receive credentials. Without a token and with an allowed address it is kept as given.
    if (token || !allowed) {
        for (auto it = headers.begin(); it != headers.end();) {
            // Header names ignore case in HTTP, so every spelling is removed; a leftover
            // "authorization" beside the new "Authorization" would send two.
            if (QString::fromStdString(it.key()).compare(QLatin1String("authorization"), Qt::CaseInsensitive) == 0)
                it = headers.erase(it);
            else
                ++it;
        }
    }
    // An empty token has still removed the given header above, so the handshake then carries no
    // Authorization at all.
    if (token && allowed && !token->empty())
        headers["Authorization"] = "Bearer " + *token;
    return headers;
}

// ---------------------------------------------------------------------------------------------
// The transport.

EventBusLivestreamTransport::EventBusLivestreamTransport(const LivestreamContext& context, LivestreamEvents& events,
                                                         QObject* parent)
    : LivestreamTransport(context, events, kEventBusLog, parent), reply_uuid_(QString::fromStdString(uuid1_hex())) {}

EventBusLivestreamTransport::~EventBusLivestreamTransport() {
    closed_ = true;
    stop_timers();
    if (reconnect_)
        reconnect_->cancel();
    if (ws_) {
        // The slots are cut off before abort(), whose disconnected signal would otherwise run
        // on_closed and queue events from within the destructor.
        ws_->disconnect(this);
        ws_->abort();
    }
}

void EventBusLivestreamTransport::open(const QString& url, const Headers& header) {
    // closed_ is cleared and the address stored even when the loop already runs, so a waiting
    // reconnect picks up the new values in start_connection.
    closed_ = false;
    url_ = url;
    header_ = header.is_object() ? header : Json::object();
    if (started_)
        return;  // one socket loop per client
    started_ = true;
    start_connection();
}

void EventBusLivestreamTransport::close() {
    running_ = false;
    // closed_ must be set before ws_->close(), because on_closed reads it to decide against a
    // reconnect. Clearing started_ below lets a later open() begin anew.
    closed_ = true;
    if (reconnect_)
        reconnect_->cancel();
    stop_timers();
    started_ = false;
    if (ws_ && ws_->state() != QAbstractSocket::UnconnectedState)
        ws_->close();  // its close handler reports on_connection_close and does not reconnect
}

void EventBusLivestreamTransport::subscribe(const std::string& id, const std::optional<std::string>&) {
    send_device_frames("register", id);
}

void EventBusLivestreamTransport::unsubscribe(const std::string& id) { send_device_frames("unregister", id); }

void EventBusLivestreamTransport::send_device_frames(const char* type, const std::string& id) {
    // Each frame is tried on its own; without an open socket send_on logs and drops it, and
    // nothing is queued for the next connection.
    for (const char* prefix : kDeviceAddresses)
        send_on(ws_, compact_frame(type, prefix + id));
}

void EventBusLivestreamTransport::list_sessions() {
    Json frame = Json::object();
    frame["type"] = "send";
    frame["address"] = "listTelemetryStreamSessions";
    frame["body"] = Json::object();
    frame["replyAddress"] = reply_uuid_.toStdString();
    send_on(ws_, to_compact_json(frame));
}

Headers EventBusLivestreamTransport::handshake_headers() const {
    const QUrl url(url_);
    // The token of this moment, not the one of the login.
    const std::optional<std::string> token = context_.current_token();
    Headers headers = eventbus_handshake_headers(header_, token, url);
    if (refuse_credentials_to(url) && (token || header_value(header_, "Authorization")))
        warn_token_withheld(url);
    return headers;
}

void EventBusLivestreamTransport::start_connection() {
    if (closed_)
        return;
    // Registrations, followed devices and telemetry travel on this socket: no clear text
    // beyond this machine, whether a token goes with them or not.
    if (const auto refusal = refuse_connection_to(QUrl(url_))) {
        log_error("{}: {}", kEventBusLog, refusal->text);
        // A refused address gets no retry. started_ is cleared so that a later open() can start a
        // connection with another address.
        started_ = false;
        deliver([&events = events_, text = QString::fromStdString(refusal->text)] { emit events.on_connection_error(text); });
        return;
    }
    QNetworkRequest request{QUrl(url_)};
    const Headers headers = handshake_headers();
    for (const auto& [name, value] : headers.items())
        if (value.is_string())
            request.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value.get<std::string>()));

    if (ws_) {
        // ws_ still names the old socket here, so the ws == ws_ tests would let its signals
        // through. It is disconnected first, or abort() could reach on_closed and schedule another
        // reconnect.
        ws_->disconnect(this);
        ws_->abort();
        ws_->deleteLater();
    }
    auto* ws = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    ws->setSslConfiguration(ssl_context());
    // Both limits are set before open(), so they bound what a peer can make this process hold from
    // the first frame on.
    ws->setMaxAllowedIncomingFrameSize(MAX_LIVE_FRAME_BYTES);
    ws->setMaxAllowedIncomingMessageSize(MAX_LIVE_MESSAGE_BYTES);
    ws_ = ws;
    error_reported_ = false;
    connect(ws, &QWebSocket::connected, this, guarded_slot([this, ws] { on_open(ws); }));
    connect(ws, &QWebSocket::textMessageReceived, this, guarded_slot([this, ws](const QString& text) {
                if (ws == ws_)
                    on_message(text);
            }));
    connect(ws, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
            guarded_slot([this, ws](QAbstractSocket::SocketError) { on_error(ws); }));
    connect(ws, &QWebSocket::disconnected, this, guarded_slot([this, ws] { on_closed(ws); }));
    connect(ws, &QWebSocket::pong, this, guarded_slot([this, ws](quint64, const QByteArray&) {
                if (ws == ws_ && pong_watchdog_)
                    pong_watchdog_->cancel();
            }));
    log_info("{}: Starting livestream", kEventBusLog);
    ws->open(request);
}

void EventBusLivestreamTransport::on_open(QWebSocket* ws) {
    if (ws != ws_)
        return;
    log_info("{}: Websocket open", kEventBusLog);
    // running_ stays true through drops and reconnects; close() is what clears it.
    running_ = true;
    stop_timers();
    // The two global addresses come first on every new connection, then a keep-alive every
    // PING_DELAY seconds on this connection only.
    if (send_on(ws, compact_frame("register", "telemetryStreamStarted")) &&
        send_on(ws, compact_frame("register", "telemetryStreamEnded"))) {
        // The QPointer turns null when the socket is deleted, which the interval tests before it
        // sends. No answer to the keep-alive frame is awaited; the WebSocket ping further down is
        // what detects a dead peer.
        QPointer<QWebSocket> own(ws);
        keep_alive_ = Clock::instance().schedule_interval(this, PING_DELAY, [this, own] {
            if (!running_ || !own || own->state() != QAbstractSocket::ConnectedState) {
                if (own && running_)
                    log_error("{}: Websocket closed", kEventBusLog);
                log_debug("{}: Ping thread exiting", kEventBusLog);
                if (keep_alive_)
                    keep_alive_->cancel();
                return;
            }
            if (own->sendTextMessage(QString::fromLatin1(kKeepAliveFrame)) < 0)
                log_warning("{}: failed to send ping: {} ({})", kEventBusLog, own->errorString(), "QWebSocket");
        });
    }
    QPointer<QWebSocket> own(ws);
    ws_ping_ = Clock::instance().schedule_interval(this, WEBSOCKET_PING_INTERVAL, [this, own] {
        if (!own || own != ws_ || own->state() != QAbstractSocket::ConnectedState)
            return;
        own->ping();
        // One trigger is made at the first ping and restarted by later ones. With a ping at 10 s
        // and no pong it fires at 15 s, before the ping at 20 s could restart it.
        if (!pong_watchdog_)
            pong_watchdog_ = Clock::instance().create_trigger(this, WEBSOCKET_PING_TIMEOUT, [this] {
                if (ws_ && ws_->state() == QAbstractSocket::ConnectedState) {
                    log_warning("{}: no pong within {} s, the connection is dead", kEventBusLog, WEBSOCKET_PING_TIMEOUT);
                    // abort() does not wait for a closing handshake, which a dead peer would not
                    // answer; the disconnected signal then leads through on_closed to the
                    // reconnect.
                    ws_->abort();
                }
            });
        pong_watchdog_->restart();
    });
    // Queued after the register frames went out, so a handler that subscribes devices on this
    // event sends its frames behind the two global ones.
    deliver([&events = events_] { emit events.on_connection_open(); });
}

void EventBusLivestreamTransport::on_message(const QString& text) {
    if (frame_trace().isDebugEnabled())
        log_debug("{}: frame {}", kEventBusLog, log_payload(text));
    try {
        Json frame = parse_json(text.toStdString());
        const bool well_formed = frame.is_object() && frame.contains("address") && !frame["address"].is_null() &&
                                 frame.contains("body") && !frame["body"].is_null();
        if (!well_formed) {
            log_error("{}: Malformed message received: {}", kEventBusLog, log_payload(text));
            return;
        }
        const std::string address = value_text(frame["address"]);
        Json body = std::move(frame["body"]);  // handed on as it came, without a copy
        // The tests use prefixes without the dot of kDeviceAddresses: "event.42" matches "event".
        // An address that fits no branch, such as "overviewData.42", is dropped without an event.
        if (address.starts_with("alertmessage")) {
            log_info("{}: alertmessage {}", kEventBusLog, log_json_payload(body));
        } else if (address.starts_with("alertmsgAck")) {
            log_info("{}: alertmessage ack {}", kEventBusLog, log_json_payload(body));
        } else if (address.starts_with("sensorData")) {
            // deliver_sample may run older waiting calls right here, so a receiver's handler can
            // execute inside this read; nothing after it uses the socket.
            deliver_sample([&events = events_, body = std::move(body)] { emit events.on_sensor_data(body); });
        } else if (address.starts_with("event")) {
            deliver([&events = events_, body = std::move(body)] { emit events.on_eventdevice(body); });
        } else if (address == "telemetryStreamStarted" || address == "telemetryStreamEnded") {
            // The throw ends in the catch below: the bad frame becomes an on_connection_error and
            // the next frames are still read.
            if (!body.is_object())
                throw ValueError(format("{} body is not a map: {}", address, log_json_payload(body)));
            const Json eventdevice = body.contains("eventDeviceId") ? body["eventDeviceId"] : Json(nullptr);
            const Json device = body.contains("deviceId") ? body["deviceId"] : Json(nullptr);
            if (address == "telemetryStreamStarted")
                deliver([&events = events_, eventdevice, device] { emit events.on_telemetry_stream_started(eventdevice, device); });
            else
                deliver([&events = events_, eventdevice, device] { emit events.on_telemetry_stream_ended(eventdevice, device); });
        } else if (address == reply_uuid_.toStdString()) {
            deliver([&events = events_, body = std::move(body)] { emit events.on_list_telemetry_sessions(body); });
        }
    } catch (const std::exception& e) {
        // As the error handler: reported, and the connection stays open.
        log_error("{}: Websocket error: {}", kEventBusLog, e.what());
        deliver([&events = events_, text = QString::fromUtf8(e.what())] { emit events.on_connection_error(text); });
    }
}

void EventBusLivestreamTransport::on_error(QWebSocket* ws) {
    // Qt may report one failure twice (a refused handshake does): one report per connection.
    if (ws != ws_ || error_reported_)
        return;
    error_reported_ = true;
    const QString text = ws->errorString();
    log_error("{}: Websocket error: {}", kEventBusLog, text);
    deliver([&events = events_, text] { emit events.on_connection_error(text); });
}

void EventBusLivestreamTransport::on_closed(QWebSocket* ws) {
    if (ws != ws_)
        return;
    // The timers stop first, so no ping or watchdog works on the ended socket. The close event is
    // queued before the toast, and receivers get them in that order.
    stop_timers();
    log_info("{}: Websocket closed with status {}: {}", kEventBusLog, static_cast<int>(ws->closeCode()), ws->closeReason());
    deliver([&events = events_] { emit events.on_connection_close(); });
    if (closed_)
        return;
    if (context_.on_dashboard)
        deliver([&events = events_] { emit events.reconnect_toast(QString::fromLatin1(RECONNECT_TOAST_TEXT)); });
    log_info("{}: livestream connection ended, reconnecting in {} s", kEventBusLog, RECONNECT_DELAY);
    if (reconnect_)
        reconnect_->cancel();
    // The delay is the same 1 s after each drop, and the number of attempts has no limit. The
    // event is kept so that close() and the destructor can cancel it.
    reconnect_ = Clock::instance().schedule_once(this, RECONNECT_DELAY, [this] { start_connection(); });
}

// May be called with any of the timers unset. The pointers are reset as well as cancelled, because
// on_open makes a new watchdog only when pong_watchdog_ is null.
void EventBusLivestreamTransport::stop_timers() {
    if (keep_alive_) {
        keep_alive_->cancel();
        keep_alive_.reset();
        log_debug("{}: Ping thread exiting", kEventBusLog);
    }
    if (ws_ping_) {
        ws_ping_->cancel();
        ws_ping_.reset();
    }
    if (pong_watchdog_) {
        pong_watchdog_->cancel();
        pong_watchdog_.reset();
    }
}

// False means the frame was not sent: no socket, not connected, or a negative count from Qt. The
// reason is logged here, so callers need no log line of their own.
bool EventBusLivestreamTransport::send_on(QWebSocket* ws, const std::string& text) {
    if (!ws) {
        log_error("{}: could not send websocket message, websocket does not exist", kEventBusLog);
        return false;
    }
    if (ws->state() != QAbstractSocket::ConnectedState) {
        log_error("{}: Web socket is closed", kEventBusLog);
        return false;
    }
    if (ws->sendTextMessage(QString::fromStdString(text)) < 0) {
        log_error("{}: Failed to send websocket message {}", kEventBusLog, ws->errorString());
        return false;
    }
    return true;
}

}  // namespace velmor
