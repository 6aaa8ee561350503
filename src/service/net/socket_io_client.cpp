/*
 * Holds the packet text format and connection life cycle of a Socket.IO client running over one
 * QWebSocket at a time. Frames arrive in on_text() and on_binary(), decode() turns text into
 * packets, and handle_packet() acts on them, waiting for the attachments of binary ones. state_
 * steers everything: start_attempt() enters Connecting, the server's namespace reply makes it
 * Connected, and fail_attempt() or end_connection() leads through Idle to schedule_retry(), which
 * waits and starts again. Signals may run slots that close or delete the client, so the code
 * updates its state before emitting and checks a QPointer before going on.
 */
#include "service/net/socket_io_client.h"

#include "core/errors.h"
#include "core/input_limits.h"
#include "core/log.h"
#include "core/text.h"

#include <QNetworkRequest>
#include <QUrlQuery>
#include <QWebSocket>
#include <algorithm>
#include <cmath>
#include <limits>

namespace velmor {

namespace socketio {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads a run of decimal digits at pos; nullopt when there is none or it is absurdly long.
std::optional<long long> read_number(std::string_view text, size_t& pos) {
    // pos moves past the digits even when the result is nullopt; both uses in decode() give up on
    // the packet in that case.
    const size_t start = pos;
    while (pos < text.size() && is_digit(text[pos]))
        ++pos;
    // Fifteen digits stay far below the limit of a long long, so the sum below cannot overflow.
    if (pos == start || pos - start > 15)
        return std::nullopt;
    long long value = 0;
    for (size_t i = start; i < pos; ++i)
        value = value * 10 + (text[i] - '0');
    return value;
}

// A {"_placeholder": true, "num": n} object: n, else nullopt.
std::optional<long long> placeholder_index(const Json& data) {
    // Both keys must be present with the right types; an object that merely has a "num" stays
    // ordinary data.
    if (!data.is_object())
        return std::nullopt;
    const auto placeholder = data.find("_placeholder");
    const auto num = data.find("num");
    if (placeholder != data.end() && placeholder->is_boolean() && placeholder->get<bool>() && num != data.end() &&
        num->is_number_integer())
        return num->get<long long>();
    return std::nullopt;
}

// Walks data with a stack of its own (a value from outside may nest deeper than the call stack
// allows) and replaces each placeholder by its attachment.
bool fill(Json& root, const std::vector<QByteArray>& attachments) {
    // Pointers on the stack stay valid because an object is replaced before any of its children
    // are pushed, and the containers are never resized here.
    std::vector<Json*> pending{&root};
    while (!pending.empty()) {
        Json& data = *pending.back();
        pending.pop_back();
        if (const auto index = placeholder_index(data)) {
            // An index outside the list ends the walk with data partly filled, so the caller has
            // to discard the packet when this returns false.
            if (*index < 0 || static_cast<size_t>(*index) >= attachments.size())
                return false;
            const QByteArray& bytes = attachments[static_cast<size_t>(*index)];
            data = Json::binary(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        } else if (data.is_object() || data.is_array()) {
            // Scalars cannot be placeholders, so only containers are pushed. The same attachment
            // may be named by several placeholders; each gets its own copy.
            for (auto& value : data)
                if (value.is_object() || value.is_array())
                    pending.push_back(&value);
        }
    }
    return true;
}

}  // namespace

// Order on the wire is type digit, attachment count with "-", namespace with ",", id, then JSON.
// An event in "/chat" with id 12 and data ["a"] becomes the type digit followed by /chat,12["a"].
std::string encode(const Packet& packet) {
    std::string out(1, static_cast<char>('0' + static_cast<int>(packet.type)));
    const bool binary = packet.type == PacketType::BinaryEvent || packet.type == PacketType::BinaryAck;
    if (binary) {
        out += std::to_string(packet.attachments);
        out += '-';
    }
    // The default namespace is left out. Any other needs its comma, which tells decode() where the
    // name stops.
    if (!packet.nsp.empty() && packet.nsp != "/") {
        out += packet.nsp;
        out += ',';
    }
    if (packet.id)
        out += std::to_string(*packet.id);
    if (!packet.data.is_null()) {
        const std::string data = to_compact_json(packet.data);
        // Digits right after the header would be read back as the id (or as more of it): a
        // number is set apart by a blank, which JSON allows before a value.
        if (is_digit(data.front()))
            out += ' ';
        out += data;
    }
    return out;
}

// Reads the parts in the order encode() writes them, each optional part recognised by its first
// character. Returns nullopt for text that does not fit, so handle_packet() can rely on the shapes
// checked at the end.
std::optional<Packet> decode(std::string_view text) {
    if (text.empty() || text[0] < '0' || text[0] > '6')
        return std::nullopt;
    Packet packet;
    packet.type = static_cast<PacketType>(text[0] - '0');
    size_t pos = 1;
    if (packet.type == PacketType::BinaryEvent || packet.type == PacketType::BinaryAck) {
        const auto count = read_number(text, pos);
        // The count must be followed by "-" and be at most 1000; this also keeps the cast to int
        // below in range.
        if (!count || pos >= text.size() || text[pos] != '-' || *count > 1000)
            return std::nullopt;
        packet.attachments = static_cast<int>(*count);
        ++pos;
    }
    if (pos < text.size() && text[pos] == '/') {
        // A namespace without a comma runs to the end of the text, which leaves no id and no data.
        const size_t comma = text.find(',', pos);
        const size_t end = comma == std::string_view::npos ? text.size() : comma;
        packet.nsp = std::string(text.substr(pos, end - pos));
        pos = comma == std::string_view::npos ? text.size() : comma + 1;
    }
    if (pos < text.size() && is_digit(text[pos])) {
        packet.id = read_number(text, pos);
        if (!packet.id)
            return std::nullopt;
    }
    if (pos < text.size()) {
        try {
            packet.data = parse_json(text.substr(pos));
        } catch (const ValueError&) {
            return std::nullopt;  // no JSON, or nested deeper than any real packet
        }
    }
    // An event needs an array starting with its name, since handle_packet() reads the first
    // element as a string without asking again. An acknowledgement needs the id it answers and an
    // array.
    switch (packet.type) {
    case PacketType::Event:
    case PacketType::BinaryEvent:
        if (!packet.data.is_array() || packet.data.empty() || !packet.data.front().is_string())
            return std::nullopt;
        break;
    case PacketType::Ack:
    case PacketType::BinaryAck:
        if (!packet.id || !packet.data.is_array())
            return std::nullopt;
        break;
    default:
        break;
    }
    return packet;
}

bool fill_placeholders(Json& data, const std::vector<QByteArray>& attachments) { return fill(data, attachments); }

// The first attempt waits base, and each further one twice as long until max_delay caps it: with
// base 1 and a maximum of 5 the waits are 1, 2, 4, 5, 5 and so on. An attempt of 0 or less counts
// as the first.
double backoff_delay(long long attempt, double base, double max_delay) {
    // 2^62 is far beyond any wait; capping the exponent keeps the power finite for any count.
    const long long exponent = std::clamp<long long>(attempt - 1, 0, 62);
    return std::min(base * std::ldexp(1.0, static_cast<int>(exponent)), max_delay);
}

// Builds the WebSocket address from the endpoint: secure schemes become wss and all others ws, and
// the path is appended to the endpoint's own. An endpoint path "/api/" with an empty path gives
// "/api/socket.io/".
QUrl websocket_url(const QUrl& endpoint, const QString& path) {
    QUrl url(endpoint);
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https") || scheme == QLatin1String("wss"))
        url.setScheme(QStringLiteral("wss"));
    else
        url.setScheme(QStringLiteral("ws"));
    QString base = url.path();
    // Trailing slashes go first because tail always starts with one; otherwise the joined path
    // would hold a double slash.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    QString tail = path.isEmpty() ? QStringLiteral("/socket.io/") : path;
    if (!tail.startsWith(QLatin1Char('/')))
        tail.prepend(QLatin1Char('/'));
    url.setPath(base + tail);
    QUrlQuery query(url);
    // Old values are removed before the client's own are added, so neither key appears twice.
    // Other query items of the endpoint are kept.
    query.removeAllQueryItems(QStringLiteral("EIO"));
    query.removeAllQueryItems(QStringLiteral("transport"));
    query.addQueryItem(QStringLiteral("EIO"), QString::number(ENGINE_IO_PROTOCOL));
    query.addQueryItem(QStringLiteral("transport"), QStringLiteral("websocket"));
    url.setQuery(query);
    url.setFragment(QString());
    return url;
}

}  // namespace socketio

using socketio::Packet;
using socketio::PacketType;

SocketIoClient::SocketIoClient(QUrl endpoint, SocketIoOptions options, QObject* parent)
    : QObject(parent), endpoint_(std::move(endpoint)), options_(std::move(options)) {
    // An empty namespace is stored as "/" because handle_packet() compares the namespace of
    // incoming packets with this text.
    if (options_.nsp.isEmpty())
        options_.nsp = QStringLiteral("/");
}

// Tears down without emitting disconnected(). The signal connections are cut before abort(), so
// the socket cannot call into a client that is half destroyed.
SocketIoClient::~SocketIoClient() {
    state_ = State::Closed;
    if (retry_)
        retry_->cancel();
    if (connect_watchdog_)
        connect_watchdog_->cancel();
    if (ping_watchdog_)
        ping_watchdog_->cancel();
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
        delete socket_;
        socket_ = nullptr;
    }
}

// The provider is asked at the start of each attempt, so headers that change over time are current
// on every reconnect. A new provider takes effect with the next attempt.
void SocketIoClient::set_header_provider(HeaderProvider provider) { header_provider_ = std::move(provider); }

void SocketIoClient::debug(const std::string& text) const {
    if (options_.debug)
        log_debug("{}: {}", options_.log_name, text);
}

// Does nothing while an attempt, a connection or a scheduled retry exists. Called from Idle it
// resets the count, so the back-off starts from the shortest wait again.
void SocketIoClient::open() {
    if (state_ == State::Connecting || state_ == State::Connected || state_ == State::Waiting)
        return;
    attempts_ = 0;
    start_attempt();
}

// Ends the client for good: start_attempt() and schedule_retry() both refuse the Closed state.
// disconnected() is emitted only if a connection was up, and nothing is touched after it.
void SocketIoClient::close() {
    if (state_ == State::Closed)
        return;
    const bool was_connected = state_ == State::Connected;
    if (was_connected && socket_) {
        send_text(std::string(1, static_cast<char>(socketio::EngineType::Message)) +
                  socketio::encode(Packet{PacketType::Disconnect, options_.nsp.toStdString()}));
        socket_->flush();  // the server hears the goodbye before the socket goes
    }
    // Set before the socket is dropped, so a timer callback that still runs finds Closed and does
    // nothing.
    state_ = State::Closed;
    if (retry_)
        retry_->cancel();
    drop_socket();
    if (was_connected)
        emit disconnected(QStringLiteral("io client disconnect"));
}

void SocketIoClient::start_attempt() {
    if (state_ == State::Closed)
        return;
    // Clears the old socket, watchdogs and half-received attachments, so nothing from the previous
    // attempt leaks into this one.
    drop_socket();
    state_ = State::Connecting;
    attempt_failed_ = false;
    sid_.clear();

    QNetworkRequest request(socketio::websocket_url(endpoint_, options_.path));
    if (header_provider_) {
        const Headers headers = header_provider_();
        if (headers.is_object())
            for (const auto& [name, value] : headers.items())
                if (value.is_string())
                    request.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value.get<std::string>()));
    }
    socket_ = new QWebSocket(options_.origin, QWebSocketProtocol::VersionLatest, this);
    // The size limits are set before open(), so they hold from the first frame.
    socket_->setMaxAllowedIncomingFrameSize(MAX_LIVE_FRAME_BYTES);
    socket_->setMaxAllowedIncomingMessageSize(MAX_LIVE_MESSAGE_BYTES);
    if (options_.ssl)
        socket_->setSslConfiguration(*options_.ssl);
    connect(socket_, &QWebSocket::textMessageReceived, this, &SocketIoClient::on_text);
    connect(socket_, &QWebSocket::binaryMessageReceived, this, &SocketIoClient::on_binary);
    connect(socket_, &QWebSocket::disconnected, this, &SocketIoClient::on_socket_closed);
    connect(socket_, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
            &SocketIoClient::on_socket_error);

    // The limit covers the whole way to the namespace reply, not just the WebSocket handshake:
    // handle_packet() cancels it when Connect arrives.
    connect_watchdog_ = Clock::instance().schedule_once(this, options_.connect_timeout, [this] {
        if (state_ == State::Connecting)
            fail_attempt(QStringLiteral("TimeoutError"), QStringLiteral("Connection timed out"));
    });
    // User name and password are stripped from the address before it is logged.
    debug(format("connecting to {} (attempt {})", endpoint_.toString(QUrl::RemoveUserInfo), attempts_ + 1));
    socket_->open(request);
}

// Lets go of the socket and all that belongs to it, without changing state_ or emitting anything;
// the callers do that. Calling it with no socket is harmless.
void SocketIoClient::drop_socket() {
    if (connect_watchdog_)
        connect_watchdog_->cancel();
    if (ping_watchdog_)
        ping_watchdog_->cancel();
    pending_binary_.reset();
    attachments_.clear();
    attachment_bytes_ = 0;
    if (!socket_)
        return;
    QWebSocket* socket = socket_;
    // The member is cleared and the signals are cut before abort(), whose own disconnected or
    // error signal would otherwise come back into this client and be handled a second time.
    socket_ = nullptr;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();  // may be inside one of its own signals
}

void SocketIoClient::send_text(const std::string& text) {
    if (socket_)
        socket_->sendTextMessage(QString::fromStdString(text));
}

// Restarts the countdown for the next server ping. With 25000 and 20000 ms in the open packet, the
// connection ends after 45 s without a ping.
void SocketIoClient::arm_ping_watchdog() {
    if (ping_watchdog_)
        ping_watchdog_->cancel();
    ping_watchdog_ = Clock::instance().schedule_once(this, ping_interval_ + ping_timeout_, [this] {
        if (state_ == State::Connected)
            end_connection(QStringLiteral("ping timeout"));
    });
}

// Returns false when not connected; events are not queued for later. True means only that the
// frame was handed to the socket.
bool SocketIoClient::send_event(const QString& name, const Json& args) {
    if (state_ != State::Connected || !socket_)
        return false;
    Json data = Json::array({name.toStdString()});
    // An array is spread into separate arguments: name "a" with [1, 2] sends ["a",1,2]. To pass
    // one array as a single argument, wrap it in another. Any other value, null included, becomes
    // one argument.
    if (args.is_array())
        for (const auto& a : args)
            data.push_back(a);
    else
        data.push_back(args);
    Packet packet{PacketType::Event, options_.nsp.toStdString(), std::nullopt, std::move(data)};
    send_text("4" + socketio::encode(packet));
    return true;
}

void SocketIoClient::on_text(const QString& text) {
    const std::string frame = text.toStdString();
    if (frame.empty())
        return;
    // The first character is the Engine.IO type and the rest its payload; Socket.IO packets travel
    // inside Message frames.
    switch (static_cast<socketio::EngineType>(frame[0])) {
    case socketio::EngineType::Open: {
        try {
            const Json open = parse_json(std::string_view(frame).substr(1));
            // Missing or wrongly typed fields are skipped, so the intervals keep the values they
            // had. The server sends milliseconds; the members hold seconds.
            if (open.contains("sid") && open["sid"].is_string())
                sid_ = QString::fromStdString(open["sid"].get<std::string>());
            if (open.contains("pingInterval") && open["pingInterval"].is_number())
                ping_interval_ = open["pingInterval"].get<double>() / 1000.0;
            if (open.contains("pingTimeout") && open["pingTimeout"].is_number())
                ping_timeout_ = open["pingTimeout"].get<double>() / 1000.0;
        } catch (const std::exception&) {
            fail_attempt(QStringLiteral("ConnectionError"), QStringLiteral("Malformed Engine.IO open packet"));
            return;
        }
        debug(format("engine open (ping interval {} s, time-out {} s)", ping_interval_, ping_timeout_));
        arm_ping_watchdog();
        // The Engine.IO session alone carries no events: the namespace must be joined first, and
        // state_ stays Connecting until the server confirms it.
        send_text("4" + socketio::encode(Packet{PacketType::Connect, options_.nsp.toStdString()}));
        return;
    }
    case socketio::EngineType::Ping:
        // The pong repeats whatever text followed the ping's type digit.
        send_text("3" + frame.substr(1));
        if (state_ == State::Connected || state_ == State::Connecting)
            arm_ping_watchdog();
        return;
    case socketio::EngineType::Close:
        if (state_ == State::Connected)
            end_connection(QStringLiteral("transport close"));
        else
            fail_attempt(QStringLiteral("ConnectionError"), QStringLiteral("Connection closed by the server"));
        return;
    case socketio::EngineType::Message: {
        auto packet = socketio::decode(std::string_view(frame).substr(1));
        if (!packet) {
            log_warning("{}: malformed packet dropped", options_.log_name);
            return;
        }
        handle_packet(std::move(*packet));
        return;
    }
    default:
        return;  // pong, upgrade, noop
    }
}

void SocketIoClient::on_binary(const QByteArray& data) {
    // Binary frames mean something only after a binary packet's header; others are ignored.
    if (!pending_binary_)
        return;
    // The total is checked before the frame is stored, so a packet never holds more than the
    // limit. Reaching it exactly is allowed.
    attachment_bytes_ += data.size();
    if (attachment_bytes_ > MAX_LIVE_PACKET_ATTACHMENT_BYTES) {
        log_warning("{}: binary packet dropped: its attachments pass {} bytes", options_.log_name,
                    MAX_LIVE_PACKET_ATTACHMENT_BYTES);
        pending_binary_.reset();  // the rest of its attachments are ignored as they arrive
        attachments_.clear();
        attachment_bytes_ = 0;
        return;
    }
    attachments_.push_back(data);
    if (static_cast<int>(attachments_.size()) < pending_binary_->attachments)
        return;
    // The packet is taken out and the buffers emptied before it is handled, because a slot run by
    // handle_packet() may close or delete the client.
    Packet packet = std::move(*pending_binary_);
    pending_binary_.reset();
    const bool complete = socketio::fill_placeholders(packet.data, attachments_);
    attachments_.clear();
    attachment_bytes_ = 0;
    if (!complete) {
        log_warning("{}: binary packet with a missing attachment dropped", options_.log_name);
        return;
    }
    // With its attachments in place the packet equals a plain one, and handle_packet() takes the
    // ordinary branch instead of waiting for attachments again.
    packet.type = packet.type == PacketType::BinaryEvent ? PacketType::Event : PacketType::Ack;
    handle_packet(std::move(packet));
}

// Acts on one decoded packet. Packets of other namespaces are dropped, and those that arrive in
// the wrong state have no effect on the connection.
void SocketIoClient::handle_packet(Packet packet) {
    if (packet.nsp != options_.nsp.toStdString())
        return;
    switch (packet.type) {
    case PacketType::Connect: {
        if (state_ != State::Connecting)
            return;
        if (connect_watchdog_)
            connect_watchdog_->cancel();
        state_ = State::Connected;
        // A successful connection resets the count, so the first retry after a later loss waits
        // only the base delay.
        attempts_ = 0;
        debug("namespace connected");
        emit connected();
        return;
    }
    case PacketType::ConnectError: {
        Json data = packet.data.is_null() ? Json{{"message", "Connection refused by the server"}} : packet.data;
        QString message;
        if (data.is_object() && data.contains("message") && data["message"].is_string())
            message = QString::fromStdString(data["message"].get<std::string>());
        else
            message = QString::fromStdString(log_json_payload(data));
        // A slot may delete the client, hence the check. If it called close() instead,
        // fail_attempt() sees that the state is no longer Connecting and returns.
        QPointer<SocketIoClient> self(this);
        emit connect_error(data);
        if (self)
            fail_attempt(QStringLiteral("ConnectionError"), message);
        return;
    }
    case PacketType::Disconnect:
        if (state_ == State::Connected)
            end_connection(QStringLiteral("io server disconnect"));
        return;
    case PacketType::Event: {
        if (state_ != State::Connected)
            return;
        const QString name = QString::fromStdString(packet.data.front().get<std::string>());
        Json args = Json::array();
        for (size_t i = 1; i < packet.data.size(); ++i)
            args.push_back(std::move(packet.data[i]));
        // Sent before the event is emitted, as a slot may close or delete the client. It therefore
        // tells the server that the event arrived, not that it was processed.
        if (packet.id)  // the server asked for an acknowledgement: an empty one
            send_text("4" + socketio::encode(Packet{PacketType::Ack, options_.nsp.toStdString(), packet.id, Json::array()}));
        debug(format("event {} ({} arguments)", name, args.size()));
        emit event_received(name, args);
        return;
    }
    case PacketType::BinaryEvent:
    case PacketType::BinaryAck:
        // No binary frame will follow such a packet, so on_binary() would never complete it; it is
        // handled at once as a plain one.
        if (packet.attachments == 0) {
            packet.type = packet.type == PacketType::BinaryEvent ? PacketType::Event : PacketType::Ack;
            handle_packet(std::move(packet));
            return;
        }
        // The packet waits here for on_binary(). A new header replaces one whose attachments have
        // not all arrived.
        pending_binary_ = std::move(packet);
        attachments_.clear();
        attachment_bytes_ = 0;
        return;
    case PacketType::Ack:
        return;  // this client sends no acknowledged events
    }
}

// Runs only for a close the client did not cause, since drop_socket() cuts the signals first. In
// other states there is nothing to end.
void SocketIoClient::on_socket_closed() {
    if (state_ == State::Connected)
        end_connection(QStringLiteral("transport close"));
    else if (state_ == State::Connecting) {
        QString message = socket_ ? socket_->errorString() : QString();
        if (message.isEmpty() || message == QLatin1String("Unknown error"))
            message = QStringLiteral("Connection closed");
        fail_attempt(QStringLiteral("ConnectionError"), message);
    }
}

void SocketIoClient::on_socket_error(QAbstractSocket::SocketError error) {
    const QString message = socket_ ? socket_->errorString() : QStringLiteral("Connection failed");
    if (state_ == State::Connected) {
        // A remote host that hangs up is reported as an ordinary close, any other socket error as
        // "transport error".
        end_connection(error == QAbstractSocket::RemoteHostClosedError ? QStringLiteral("transport close")
                                                                       : QStringLiteral("transport error"));
        return;
    }
    if (state_ != State::Connecting)
        return;
    // A handshake answered with an HTTP error status is the server refusing us.
    if (message.contains(QLatin1String("status code"), Qt::CaseInsensitive)) {
        // connect_error() comes first and connect_failed() follows from fail_attempt(), the same
        // order as for a ConnectError packet.
        QPointer<SocketIoClient> self(this);
        emit connect_error(Json{{"message", message.toStdString()}});
        if (!self)
            return;
    }
    fail_attempt(QStringLiteral("ConnectionError"), message);
}

// Ends the current attempt once, however many of time-out, socket error and server refusal report
// it. Outside Connecting it does nothing, so callers need not check the state.
void SocketIoClient::fail_attempt(const QString& kind, const QString& message) {
    if (state_ != State::Connecting || attempt_failed_)
        return;
    attempt_failed_ = true;
    drop_socket();
    // Idle is set before the signal, so a slot may call open() at once; schedule_retry() then
    // finds Connecting and leaves that attempt alone.
    state_ = State::Idle;
    debug(format("attempt failed: {}", log_payload(message)));
    QPointer<SocketIoClient> self(this);
    emit connect_failed(kind, message);
    if (self)
        schedule_retry();
}

// Unlike close(), this sends no goodbye and lets the client reconnect if the options allow it.
void SocketIoClient::drop_connection(const QString& reason) { end_connection(reason); }

// The counterpart of fail_attempt() for an established connection. Once the state has left
// Connected, further calls return at once, so disconnected() is emitted once per connection.
void SocketIoClient::end_connection(const QString& reason) {
    if (state_ != State::Connected)
        return;
    drop_socket();
    state_ = State::Idle;
    debug(format("disconnected: {}", reason));
    QPointer<SocketIoClient> self(this);
    emit disconnected(reason);
    if (self)
        schedule_retry();
}

void SocketIoClient::schedule_retry() {
    // Slots run just before this call may have closed the client or started a new attempt; either
    // one rules out another retry.
    if (state_ == State::Closed || state_ == State::Waiting || state_ == State::Connecting || state_ == State::Connected)
        return;
    if (!options_.reconnection) {
        state_ = State::Idle;
        return;
    }
    // Stops counting at the maximum, as going past it would overflow a signed number. Retries go
    // on without a limit on their number.
    if (attempts_ < std::numeric_limits<long long>::max())
        ++attempts_;
    const double delay = socketio::backoff_delay(attempts_, options_.reconnect_delay, options_.reconnect_delay_max);
    // Waiting is set before the signal so that open() called from a slot does nothing, while
    // close() is noticed by the check below and no timer is started.
    state_ = State::Waiting;
    QPointer<SocketIoClient> self(this);
    emit reconnect_scheduled(delay, attempts_);
    if (!self || state_ != State::Waiting)
        return;  // closed from a slot meanwhile
    retry_ = Clock::instance().schedule_once(this, delay, [this] {
        if (state_ == State::Waiting)
            start_attempt();
    });
}

}  // namespace velmor
