#include "service/live/velmor_livestream.h"

#include "core/errors.h"
#include "core/log.h"
#include "core/text.h"
#include "core/threading.h"
#include "service/api/registration.h"
#include "service/net/socket_io_client.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QHostAddress>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QWebSocket>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace velmor {

namespace {

constexpr const char* kLog = "VelmorLivestream";

// The trace of every event-bus frame: off unless enabled
// (QT_LOGGING_RULES="velmor.livestream.frames.debug=true"), so that a busy stream neither pays for
// the line nor floods the log.
Q_LOGGING_CATEGORY(frame_trace, "velmor.livestream.frames", QtInfoMsg)

std::string strip_trailing_slashes(std::string s) {
    while (!s.empty() && s.back() == '/')
        s.pop_back();
    return s;
}


// The scheme of "scheme://rest" in lower case ("" when the text has no "://").
std::string scheme_of(const std::string& text) {
    const auto at = text.find("://");
    return at == std::string::npos ? std::string() : lower_ascii(text.substr(0, at));
}

bool nonempty(const std::optional<std::string>& s) { return s && !s->empty(); }

std::optional<std::string> env_value(const char* name) {
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qEnvironmentVariable(name).toStdString();
}

struct HostPort {
    std::string host;
    std::string port;  // "" when none
};

// "host", "host:port", "[v6]", "[v6]:port" or a bare IPv6 address.
HostPort parse_netloc(std::string text) {
    HostPort out;
    const auto at = text.rfind('@');
    if (at != std::string::npos)
        text = text.substr(at + 1);
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find(']');
        if (close != std::string::npos) {
            out.host = text.substr(1, close - 1);
            if (close + 1 < text.size() && text[close + 1] == ':')
                out.port = text.substr(close + 2);
            return out;
        }
    }
    const auto colons = std::count(text.begin(), text.end(), ':');
    if (colons == 1) {
        const auto colon = text.find(':');
        out.host = text.substr(0, colon);
        out.port = text.substr(colon + 1);
    } else {
        out.host = text;  // a name, or an IPv6 address without brackets
    }
    return out;
}

HostPort parse_host_text(const std::string& text) {
    if (text.find("://") != std::string::npos) {
        const QUrl url(QString::fromStdString(text));
        HostPort out;
        out.host = url.host().toStdString();
        if (url.port() >= 0)
            out.port = std::to_string(url.port());
        if (out.host.empty())
            out = parse_netloc(text.substr(text.find("://") + 3));
        return out;
    }
    HostPort out = parse_netloc(text);
    out.host = lower_ascii(out.host);
    return out;
}

bool names_local_machine_or_mdns(const std::string& host) {
    const std::string h = lower_ascii(host);
    return h == LOCAL_HOST_NAME || h == "127.0.0.1" || h == "::1" || h == "local" || h == "local." ||
           (h.size() > 6 && h.ends_with(".local")) || (h.size() > 7 && h.ends_with(".local."));
}

bool is_falsy(const Json& v) {
    if (v.is_null()) return true;
    if (v.is_boolean()) return !v.get<bool>();
    if (v.is_number_integer()) return v.get<long long>() == 0;
    if (v.is_number_unsigned()) return v.get<unsigned long long>() == 0;
    if (v.is_number_float()) return v.get<double>() == 0.0;
    if (v.is_string()) return v.get_ref<const std::string&>().empty();
    if (v.is_array() || v.is_object()) return v.empty();
    if (v.is_binary()) return v.get_binary().empty();
    return false;
}

std::string value_text(const Json& v) { return v.is_string() ? v.get<std::string>() : to_compact_json(v); }

// "LapCount" read as a number cut to a whole one; nullopt when it cannot be read.
std::optional<long long> whole_lap_count(const Json& v) {
    double value = 0;
    if (v.is_boolean())
        value = v.get<bool>() ? 1 : 0;
    else if (v.is_number())
        value = v.get<double>();
    else if (v.is_string()) {
        const std::string text = trimmed(v.get<std::string>());
        if (text.empty())
            return std::nullopt;
        try {
            size_t used = 0;
            value = std::stod(text, &used);
            if (used != text.size())
                return std::nullopt;
        } catch (const std::exception&) {
            return std::nullopt;
        }
    } else
        return std::nullopt;
    if (!std::isfinite(value) || std::fabs(value) > 9e15)
        return std::nullopt;
    return static_cast<long long>(std::trunc(value));
}

std::string compact_frame(const char* type, const std::string& address) {
    Json frame = Json::object();
    frame["type"] = type;
    frame["address"] = address;
    return to_compact_json(frame);
}

constexpr const char* kKeepAliveFrame = "{ \"type\": \"ping\" }";
constexpr const char* kDeviceAddresses[] = {"event.", "sensorData.", "overviewData.", "alertmessage.", "alertmsgAck."};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Pure helpers.

SocketIoEnvironment SocketIoEnvironment::from_process() {
    SocketIoEnvironment env;
    env.uri = env_value("VELMOR_SOCKETIO_URI");
    env.protocol = env_value("VELMOR_SOCKETIO_PROTOCOL");
    env.origin = env_value("VELMOR_SOCKETIO_ORIGIN");
    env.debug = env_value("VELMOR_SOCKETIO_DEBUG");
    env.broadcaster_host = env_value("VELMOR_BROADCASTER_HOST");
    env.broadcaster_port = env_value("VELMOR_BROADCASTER_PORT");
    return env;
}

bool SocketIoEnvironment::debug_enabled() const {
    if (!debug)
        return false;
    const std::string d = lower_ascii(trimmed(*debug));
    return d == "1" || d == "true" || d == "yes";
}

std::string socketio_endpoint(const std::optional<std::string>& base_address,
                              const std::optional<std::string>& processor_instance_host,
                              const SocketIoEnvironment& env) {
    const std::string direct = nonempty(env.uri) ? *env.uri : base_address.value_or("");
    if (!direct.empty()) {
        const std::string scheme = scheme_of(direct);
        if (scheme == "http" || scheme == "https")
            return strip_trailing_slashes(direct);
        if (scheme == "ws" || scheme == "wss")
            return strip_trailing_slashes((scheme == "ws" ? "http" : "https") + direct.substr(direct.find("://")));
    }

    const std::string host_text = nonempty(processor_instance_host) ? *processor_instance_host
                                  : nonempty(env.broadcaster_host)  ? *env.broadcaster_host
                                                                    : std::string(LOCAL_HOST_NAME);
    const HostPort parsed = parse_host_text(host_text);
    const std::string host = parsed.host.empty() ? host_text : parsed.host;
    const std::string port = !parsed.port.empty()        ? parsed.port
                             : nonempty(env.broadcaster_port) ? *env.broadcaster_port
                                                              : std::string("5000");

    std::string scheme;
    const std::string base = lower_ascii(base_address.value_or(""));
    const std::string host_scheme = scheme_of(host_text);
    if (nonempty(env.protocol)) {
        const std::string p = lower_ascii(trimmed(*env.protocol));
        scheme = p == "ws" ? "http" : p == "wss" ? "https" : trimmed(*env.protocol);
    } else if (base.starts_with("https://") || base.starts_with("wss://")) {
        scheme = "https";
    } else if (base.starts_with("http://") || base.starts_with("ws://")) {
        scheme = "http";
    } else if (host_scheme == "https" || host_scheme == "wss") {
        scheme = "https";
    } else if (host_scheme == "http" || host_scheme == "ws") {
        scheme = "http";
    } else {
        scheme = names_local_machine_or_mdns(host) ? "http" : "https";
    }
    // An IPv6 address needs its brackets in an address.
    const std::string host_part = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    return scheme + "://" + host_part + ":" + port;
}

std::string socketio_origin(const std::string& endpoint, const SocketIoEnvironment& env,
                            const std::string& web_app_origin) {
    if (env.origin)
        return *env.origin;
    const std::string e = lower_ascii(endpoint);
    if (e.starts_with("http://") || e.starts_with("ws://"))
        return std::string("http://") + LOCAL_HOST_NAME + ":3000";
    return web_app_origin;
}

std::string socketio_authorization(const Headers& headers) {
    std::string value = header_value(headers, "Authorization").value_or("");
    if (value.starts_with("Bearer "))
        value = value.substr(7);
    if (value.starts_with("JWT "))
        value = value.substr(4);
    return trimmed(value);
}

bool token_allowed_for(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https") || scheme == QLatin1String("wss"))
        return true;
    if (scheme != QLatin1String("http") && scheme != QLatin1String("ws"))
        return false;
    const QString host = url.host().toLower();
    if (host.isEmpty())
        return false;
    if (host == QLatin1String(LOCAL_HOST_NAME))
        return true;
    const QHostAddress address(host);
    if (!address.isNull())
        return address.isLoopback();
    return host.endsWith(QLatin1String(".local")) || host.endsWith(QLatin1String(".local."));
}

Headers socketio_handshake_headers(const std::string& token, const std::string& eventdevice_id,
                                   const std::string& endpoint) {
    Headers headers = Json::object();
    if (token_allowed_for(QUrl(QString::fromStdString(endpoint))))
        headers["Authorization"] = "JWT " + token;
    headers["X-Event-Device-ID"] = eventdevice_id;
    return headers;
}

Headers eventbus_handshake_headers(const Headers& given, const std::optional<std::string>& token, const QUrl& url) {
    Headers headers = given.is_object() ? given : Json::object();
    const bool allowed = token_allowed_for(url);
    if (token || !allowed) {
        for (auto it = headers.begin(); it != headers.end();) {
            if (lower_ascii(it.key()) == "authorization")
                it = headers.erase(it);
            else
                ++it;
        }
    }
    if (token && allowed && !token->empty())
        headers["Authorization"] = "Bearer " + *token;
    return headers;
}

Json parse_socketio_payload(const Json& raw) {
    if (is_falsy(raw))
        return Json::object();
    Json value = raw;
    if (value.is_binary()) {
        const auto& bytes = value.get_binary();
        value = QString::fromUtf8(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()))
                    .toStdString();
    }
    if (value.is_string()) {
        const std::string text = value.get<std::string>();
        try {
            value = Json::parse(text);
        } catch (const Json::exception&) {
            value = Json{{"value", text}};
        }
    }
    if (is_falsy(value))
        return Json::object();
    return value;
}

Json telemetry_values(const Json& sample) {
    if (!sample.is_object())
        return Json::array();
    const auto values = sample.find("values");
    if (values != sample.end() && values->is_array())
        return *values;
    Json out = Json::array();
    auto& list = out.get_ref<Json::array_t&>();
    list.reserve(sample.size());
    for (const auto& [key, value] : sample.items()) {
        if (value.is_null())
            continue;
        // Built member by member: an initializer list would copy every value twice.
        Json entry(Json::value_t::object);
        auto& members = entry.get_ref<Json::object_t&>();
        members.reserve(2);
        members.emplace_back("name", key);
        members.emplace_back("value", value);
        list.push_back(std::move(entry));
    }
    return out;
}

std::string iso_utc_now() {
    const auto now = std::chrono::system_clock::now();
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
    long long seconds = us / 1000000;
    long long micros = us % 1000000;
    if (micros < 0) {
        micros += 1000000;
        --seconds;
    }
    std::string text = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC)
                           .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))
                           .toStdString();
    if (micros != 0) {
        char buf[8];
        std::snprintf(buf, sizeof buf, ".%06lld", micros);
        text += buf;
    }
    return text + "Z";
}

std::string time_uuid_hex() {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    const auto ticks = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count() / 100);
    const std::uint64_t timestamp = ticks + 0x01B21DD213814000ULL;  // from 1582-10-15
    auto* random = QRandomGenerator::global();
    const std::uint32_t time_low = static_cast<std::uint32_t>(timestamp & 0xFFFFFFFFULL);
    const std::uint16_t time_mid = static_cast<std::uint16_t>((timestamp >> 32) & 0xFFFF);
    const std::uint16_t time_hi = static_cast<std::uint16_t>(((timestamp >> 48) & 0x0FFF) | 0x1000);
    const std::uint16_t clock_seq = static_cast<std::uint16_t>((random->generate() & 0x3FFF) | 0x8000);
    const std::uint64_t node = (random->generate64() & 0xFFFFFFFFFFFFULL) | 0x010000000000ULL;
    char buf[33];
    std::snprintf(buf, sizeof buf, "%08x%04x%04x%04x%012llx", time_low, time_mid, time_hi, clock_seq,
                  static_cast<unsigned long long>(node));
    return buf;
}

// ---------------------------------------------------------------------------------------------
// The client.

VelmorLivestream::VelmorLivestream(QObject* parent) : VelmorLivestream(nullptr, parent) {}

VelmorLivestream::VelmorLivestream(TokenHolderPtr token, QObject* parent)
    : QObject(parent),
      token_(std::move(token)),
      use_graphql_([] { return use_graphql_backend(); }),
      reply_uuid_(QString::fromStdString(time_uuid_hex())) {}

VelmorLivestream::~VelmorLivestream() {
    closed_ = true;
    stop_bus_timers();
    if (bus_reconnect_)
        bus_reconnect_->cancel();
    for (auto& [id, event] : pending_fallback_)
        if (event)
            event->cancel();
    for (auto& device : devices_)
        delete device.client.data();
    if (ws_) {
        ws_->disconnect(this);
        ws_->abort();
    }
}

void VelmorLivestream::set_token_holder(TokenHolderPtr token) { token_ = std::move(token); }

void VelmorLivestream::set_backend_selector(std::function<bool()> use_graphql) { use_graphql_ = std::move(use_graphql); }

void VelmorLivestream::set_socketio_environment(std::optional<SocketIoEnvironment> env) { env_override_ = std::move(env); }

void VelmorLivestream::set_web_app_origin(std::string origin) { web_app_origin_ = std::move(origin); }

void VelmorLivestream::set_is_on_dashboard_page(bool on) {
    if (on_dashboard_ == on)
        return;
    on_dashboard_ = on;
    emit is_on_dashboard_page_changed();
}

bool VelmorLivestream::graphql_form() const {
    try {
        return use_graphql_ && use_graphql_();
    } catch (...) {
        return false;
    }
}

template <typename F>
void VelmorLivestream::dispatch(F fn) {
    post_to_gui(this, std::move(fn));
}

std::string VelmorLivestream::id_text(const Json& id) {
    if (id.is_string())
        return id.get<std::string>();
    if (id.is_number_integer() || id.is_number_unsigned())
        return id.dump();
    if (id.is_number_float()) {
        const double v = id.get<double>();
        if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 9e15)
            return std::to_string(static_cast<long long>(v));
        return number_text(v);
    }
    return to_compact_json(id);
}

std::vector<std::string> VelmorLivestream::registered_ids() const {
    std::vector<std::string> ids;
    ids.reserve(devices_.size());
    for (const auto& d : devices_)
        ids.push_back(d.id);
    return ids;
}

VelmorLivestream::Device* VelmorLivestream::find_device(const std::string& id) {
    for (auto& d : devices_)
        if (d.id == id)
            return &d;
    return nullptr;
}

const VelmorLivestream::Device* VelmorLivestream::find_device(const std::string& id) const {
    for (const auto& d : devices_)
        if (d.id == id)
            return &d;
    return nullptr;
}

SocketIoClient* VelmorLivestream::socketio_client(const std::string& eventdevice_id) const {
    const Device* d = find_device(eventdevice_id);
    return d ? d->client.data() : nullptr;
}

std::string VelmorLivestream::socketio_endpoint_of(const std::string& eventdevice_id) const {
    const Device* d = find_device(eventdevice_id);
    return d ? d->endpoint : std::string();
}

bool VelmorLivestream::is_current(const std::string& id, const SocketIoClient* client) const {
    const Device* d = find_device(id);
    return d && d->client == client;
}

// ---------------------------------------------------------------------------------------------
// Operations.

void VelmorLivestream::open_connection(const QString& url, const Headers& header) {
    closed_ = false;
    if (graphql_form()) {
        socketio_base_ = url.toStdString();
        socketio_headers_ = header.is_object() ? header : Json::object();
        running_ = true;
        log_info("{}: live-stream manager ready (Socket.IO)", kLog);
        dispatch([this] { emit on_connection_open(); });
        return;
    }
    bus_url_ = url;
    bus_header_ = header.is_object() ? header : Json::object();
    if (bus_started_)
        return;  // one socket loop per client
    bus_started_ = true;
    start_bus_connection();
}

void VelmorLivestream::close_connection() {
    running_ = false;
    closed_ = true;
    std::vector<Device> devices;
    devices.swap(devices_);
    last_lap_count_.clear();
    last_lap_notice_.clear();
    for (auto& [id, event] : pending_fallback_)
        if (event)
            event->cancel();
    pending_fallback_.clear();
    for (auto& device : devices) {
        try {
            if (device.client) {
                device.client->close();
                device.client->deleteLater();
            }
        } catch (const std::exception& e) {
            log_error("{}: error while disconnecting {}: {}", kLog, device.id, e.what());
        }
    }
    if (bus_reconnect_)
        bus_reconnect_->cancel();
    stop_bus_timers();
    bus_started_ = false;
    if (ws_ && ws_->state() != QAbstractSocket::UnconnectedState)
        ws_->close();  // its close handler reports on_connection_close and does not reconnect
}

void VelmorLivestream::register_sensor_data(const Json& eventdevice_id,
                                            const std::optional<std::string>& processor_instance_host) {
    const std::string id = id_text(eventdevice_id);
    if (graphql_form()) {
        register_socketio(id, processor_instance_host);
        return;
    }
    for (const char* prefix : kDeviceAddresses)
        send_bus_frame(compact_frame("register", prefix + id));
}

void VelmorLivestream::unregister_sensor_data(const Json& eventdevice_id) {
    const std::string id = id_text(eventdevice_id);
    if (!graphql_form()) {
        for (const char* prefix : kDeviceAddresses)
            send_bus_frame(compact_frame("unregister", prefix + id));
        return;
    }
    QPointer<SocketIoClient> client;
    for (auto it = devices_.begin(); it != devices_.end(); ++it) {
        if (it->id == id) {
            client = it->client;
            devices_.erase(it);
            break;
        }
    }
    forget_lap_state(id);
    if (client) {
        client->close();
        client->deleteLater();
        log_info("{}: live stream stopped for {}", kLog, id);
    }
}

void VelmorLivestream::list_telemetry_sessions() {
    if (!graphql_form()) {
        Json frame = Json::object();
        frame["type"] = "send";
        frame["address"] = "listTelemetryStreamSessions";
        frame["body"] = Json::object();
        frame["replyAddress"] = reply_uuid_.toStdString();
        send_bus_frame(to_compact_json(frame));
        return;
    }
    Json ids = Json::array();
    for (const auto& d : devices_)
        ids.push_back(d.id);
    dispatch([this, answer = Json{{"values", std::move(ids)}}] { emit on_list_telemetry_sessions(answer); });
}

// ---------------------------------------------------------------------------------------------
// Socket.IO form.

Headers VelmorLivestream::socketio_headers_for(const std::string& id, const std::string& endpoint) {
    // The current token at each attempt: a token refreshed since registration is the one sent.
    const std::string token = token_ ? trimmed(token_->token_text()) : socketio_authorization(socketio_headers_);
    Headers headers = socketio_handshake_headers(token, id, endpoint);
    if (!headers.contains("Authorization"))
        if (Device* d = find_device(id); d && !d->cleartext_warned) {
            d->cleartext_warned = true;
            log_warning("{}: {} has no TLS; connecting without the login token", kLog, endpoint);
        }
    return headers;
}

void VelmorLivestream::register_socketio(const std::string& id, const std::optional<std::string>& host) {
    if (find_device(id))
        return;
    const SocketIoEnvironment env = env_override_ ? *env_override_ : SocketIoEnvironment::from_process();
    const std::string endpoint = socketio_endpoint(socketio_base_, host, env);

    SocketIoOptions options;
    options.origin = QString::fromStdString(socketio_origin(endpoint, env, web_app_origin_));
    options.reconnection = true;
    options.reconnect_delay = SOCKETIO_RECONNECT_DELAY;
    options.reconnect_delay_max = SOCKETIO_RECONNECT_DELAY_MAX;
    options.ssl = ssl_context();
    options.debug = env.debug_enabled();
    options.log_name = QStringLiteral("SocketIoClient(%1)").arg(QString::fromStdString(id));
    auto* client = new SocketIoClient(QUrl(QString::fromStdString(endpoint)), options, this);
    devices_.push_back(Device{id, endpoint, client});

    client->set_header_provider([this, id, endpoint] { return socketio_headers_for(id, endpoint); });

    connect(client, &SocketIoClient::connected, this, [this, id, endpoint, client] {
        if (Device* d = find_device(id); d && d->client == client)
            d->error_reported = false;
        log_info("{}: Socket.IO connected to {} for {}", kLog, endpoint, id);
        dispatch([this, id] {
            emit on_connection_open();
            emit on_telemetry_stream_started(Json(id), Json(nullptr));
        });
    });
    connect(client, &SocketIoClient::disconnected, this, [this, id, client](const QString& reason) {
        if (is_current(id, client) || !find_device(id))
            forget_lap_state(id);
        log_info("{}: Socket.IO disconnected for {}: {}", kLog, id, reason);
        dispatch([this, id] {
            emit on_telemetry_stream_ended(Json(id), Json(nullptr));
            emit on_connection_close();
        });
    });
    connect(client, &SocketIoClient::connect_error, this, [this, endpoint](const Json& data) {
        const std::string text = format("Socket.IO connection error at {}: {}", endpoint, value_text(data));
        log_warning("{}: {}", kLog, text);
        dispatch([this, text = QString::fromStdString(text)] { emit on_connection_error(text); });
    });
    connect(client, &SocketIoClient::connect_failed, this,
            [this, id, endpoint, client](const QString& kind, const QString& message) {
                Device* d = find_device(id);
                if (!d || d->client != client)
                    return;
                QString escaped = message;
                escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"));
                const std::string text = format("Socket.IO error at {}: {}('{}')", endpoint, kind, escaped);
                if (d->error_reported) {
                    log_warning("{}: {}", kLog, text);
                    return;
                }
                d->error_reported = true;
                log_error("{}: {}", kLog, text);
                dispatch([this, text = QString::fromStdString(text)] { emit on_connection_error(text); });
            });
    connect(client, &SocketIoClient::reconnect_scheduled, this, [endpoint](double delay, long long) {
        log_info("{}: reconnecting to {} in {}s", kLog, endpoint, static_cast<long long>(std::llround(delay)));
    });
    connect(client, &SocketIoClient::event_received, this, [this, id, client](const QString& name, const Json& args) {
        if (is_current(id, client))
            on_socketio_event(id, name, args);
    });
    log_info("{}: starting the live stream of {} at {}", kLog, id, endpoint);
    client->open();
}

void VelmorLivestream::on_socketio_event(const std::string& id, const QString& name, const Json& args) {
    const std::string topic = name.toStdString();
    if (topic.size() <= id.size() + 1 || topic.compare(0, id.size(), id) != 0 || topic[id.size()] != '/')
        return;
    const std::string_view kind = std::string_view(topic).substr(id.size() + 1);
    static const Json none;
    const Json& raw = args.is_array() && !args.empty() ? args.front() : none;
    if (kind == "telemetry") {
        // A map (the usual sample) is read where it is; anything else is parsed first.
        if (raw.is_object() && !raw.empty())
            handle_telemetry(id, raw);
        else
            handle_telemetry(id, parse_socketio_payload(raw));
    } else if (kind == "lap") {
        raise_lap_notice(id, parse_socketio_payload(raw), "Socket.IO lap topic");
    } else if (kind == "event") {
        Json message = parse_socketio_payload(raw);
        if (message.is_object() && !message.contains("eventDeviceId"))
            message["eventDeviceId"] = id;
        dispatch([this, message = std::move(message)] { emit on_eventdevice(message); });
    } else if (kind == "alert_message" || kind == "alert_message_ack" || kind == "alert_message_reply") {
        log_debug("{}: {} for {}: {}", kLog, kind, id, value_text(parse_socketio_payload(raw)));
    }
}

void VelmorLivestream::handle_telemetry(const std::string& id, const Json& payload) {
    check_lap_change(id, payload);
    Json data = Json::object();
    data["eventDeviceId"] = id;
    data["values"] = telemetry_values(payload);
    dispatch([this, data = std::move(data)] { emit on_sensor_data(data); });
}

void VelmorLivestream::check_lap_change(const std::string& id, const Json& sample) {
    if (!sample.is_object())
        return;
    const auto it = sample.find("LapCount");
    if (it == sample.end() || it->is_null())
        return;
    const auto count = whole_lap_count(*it);
    if (!count) {
        log_warning("{}: could not parse LapCount {}", kLog, value_text(*it));
        return;
    }
    const auto previous = last_lap_count_.find(id);
    const bool changed = previous != last_lap_count_.end() && previous->second != *count;
    last_lap_count_[id] = *count;
    if (!changed)
        return;
    if (auto pending = pending_fallback_.find(id); pending != pending_fallback_.end() && pending->second)
        pending->second->cancel();
    pending_fallback_[id] = Clock::instance().schedule_once(this, LAP_COUNT_FALLBACK_DELAY, [this, id, copy = sample] {
        auto pending = pending_fallback_.find(id);
        if (pending == pending_fallback_.end())
            return;
        const ClockEventPtr keep = std::move(pending->second);  // the event runs this very callback
        pending_fallback_.erase(pending);
        raise_lap_notice(id, copy, "telemetry LapCount fallback");
    });
}

void VelmorLivestream::raise_lap_notice(const std::string& id, const Json& payload_in, const char* source) {
    const Json payload = payload_in.is_object() ? payload_in : Json::object();
    const double now = Clock::instance().now();
    if (const auto last = last_lap_notice_.find(id);
        last != last_lap_notice_.end() && now - last->second < LAP_NOTICE_MIN_GAP) {
        log_debug("{}: duplicate lap notice for {} from {} dropped", kLog, id, source);
        return;
    }
    last_lap_notice_[id] = now;
    if (auto pending = pending_fallback_.find(id); pending != pending_fallback_.end()) {
        if (pending->second)
            pending->second->cancel();
        pending_fallback_.erase(pending);
    }
    Json lap_time = nullptr;
    for (const char* key : {"lap_time", "lapTime", "LapTime"}) {
        if (const auto it = payload.find(key); it != payload.end()) {
            lap_time = *it;
            break;
        }
    }
    Json aggregates = Json::object();
    if (const auto it = payload.find("aggregates"); it != payload.end() && !is_falsy(*it))
        aggregates = *it;
    Json notice = Json::object();
    notice["eventDeviceId"] = id;
    notice["newLap"] = Json{{"duration", lap_time}};
    notice["lapStats"] = Json{{"aggregates", aggregates}};
    notice["timestamp"] = Json{{"$date", iso_utc_now()}};
    log_info("{}: lap notice for {} from {}", kLog, id, source);
    dispatch([this, notice = std::move(notice)] { emit on_eventdevice(notice); });
}

void VelmorLivestream::forget_lap_state(const std::string& id) {
    last_lap_count_.erase(id);
    last_lap_notice_.erase(id);
    if (auto pending = pending_fallback_.find(id); pending != pending_fallback_.end()) {
        if (pending->second)
            pending->second->cancel();
        pending_fallback_.erase(pending);
    }
}

// ---------------------------------------------------------------------------------------------
// Event-bus form.

Headers VelmorLivestream::bus_headers() const {
    const QUrl url(bus_url_);
    // The token of this moment, not the one of the login.
    std::optional<std::string> token;
    if (token_)
        token = trimmed(token_->token_text());
    Headers headers = eventbus_handshake_headers(bus_header_, token, url);
    if (!token_allowed_for(url) && (token || header_value(bus_header_, "Authorization")))
        log_warning("{}: {} has no TLS; connecting without the login token", kLog,
                    url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery));
    return headers;
}

void VelmorLivestream::start_bus_connection() {
    if (closed_)
        return;
    QNetworkRequest request{QUrl(bus_url_)};
    const Headers headers = bus_headers();
    for (const auto& [name, value] : headers.items())
        if (value.is_string())
            request.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value.get<std::string>()));

    if (ws_) {
        ws_->disconnect(this);
        ws_->abort();
        ws_->deleteLater();
    }
    auto* ws = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    ws->setSslConfiguration(ssl_context());
    ws_ = ws;
    bus_error_reported_ = false;
    connect(ws, &QWebSocket::connected, this, [this, ws] { on_bus_open(ws); });
    connect(ws, &QWebSocket::textMessageReceived, this, [this, ws](const QString& text) {
        if (ws == ws_)
            on_bus_message(text);
    });
    connect(ws, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this, [this, ws] { on_bus_error(ws); });
    connect(ws, &QWebSocket::disconnected, this, [this, ws] { on_bus_closed(ws); });
    connect(ws, &QWebSocket::pong, this, [this, ws] {
        if (ws == ws_ && pong_watchdog_)
            pong_watchdog_->cancel();
    });
    log_info("{}: Starting livestream", kLog);
    ws->open(request);
}

void VelmorLivestream::on_bus_open(QWebSocket* ws) {
    if (ws != ws_)
        return;
    log_info("{}: Websocket open", kLog);
    running_ = true;
    stop_bus_timers();
    // The two global addresses come first on every new connection, then a keep-alive every
    // PING_DELAY seconds on this connection only.
    if (send_on(ws, compact_frame("register", "telemetryStreamStarted")) &&
        send_on(ws, compact_frame("register", "telemetryStreamEnded"))) {
        QPointer<QWebSocket> own(ws);
        keep_alive_ = Clock::instance().schedule_interval(this, PING_DELAY, [this, own] {
            if (!running_ || !own || own->state() != QAbstractSocket::ConnectedState) {
                if (own && running_)
                    log_error("{}: Websocket closed", kLog);
                log_debug("{}: Ping thread exiting", kLog);
                if (keep_alive_)
                    keep_alive_->cancel();
                return;
            }
            if (own->sendTextMessage(QString::fromLatin1(kKeepAliveFrame)) < 0)
                log_warning("{}: failed to send ping: {} ({})", kLog, own->errorString(), "QWebSocket");
        });
    }
    QPointer<QWebSocket> own(ws);
    ws_ping_ = Clock::instance().schedule_interval(this, WEBSOCKET_PING_INTERVAL, [this, own] {
        if (!own || own != ws_ || own->state() != QAbstractSocket::ConnectedState)
            return;
        own->ping();
        if (!pong_watchdog_)
            pong_watchdog_ = Clock::instance().create_trigger(this, WEBSOCKET_PING_TIMEOUT, [this] {
                if (ws_ && ws_->state() == QAbstractSocket::ConnectedState) {
                    log_warning("{}: no pong within {} s, the connection is dead", kLog, WEBSOCKET_PING_TIMEOUT);
                    ws_->abort();
                }
            });
        pong_watchdog_->restart();
    });
    dispatch([this] { emit on_connection_open(); });
}

void VelmorLivestream::on_bus_message(const QString& text) {
    if (frame_trace().isDebugEnabled())
        log_debug("{}: frame {}", kLog, text);
    try {
        Json frame = parse_json(text.toStdString());
        const bool well_formed = frame.is_object() && frame.contains("address") && !frame["address"].is_null() &&
                                 frame.contains("body") && !frame["body"].is_null();
        if (!well_formed) {
            log_error("{}: Malformed message received: {}", kLog, text);
            return;
        }
        const std::string address = value_text(frame["address"]);
        Json body = std::move(frame["body"]);  // handed on as it came, without a copy
        if (address.starts_with("alertmessage")) {
            std::printf("alertmessage %s\n", to_compact_json(body).c_str());
            std::fflush(stdout);
        } else if (address.starts_with("alertmsgAck")) {
            std::printf("alertmessage ack %s\n", to_compact_json(body).c_str());
            std::fflush(stdout);
        } else if (address.starts_with("sensorData")) {
            dispatch([this, body = std::move(body)] { emit on_sensor_data(body); });
        } else if (address.starts_with("event")) {
            dispatch([this, body = std::move(body)] { emit on_eventdevice(body); });
        } else if (address == "telemetryStreamStarted" || address == "telemetryStreamEnded") {
            if (!body.is_object())
                throw ValueError(format("{} body is not a map: {}", address, to_compact_json(body)));
            const Json eventdevice = body.contains("eventDeviceId") ? body["eventDeviceId"] : Json(nullptr);
            const Json device = body.contains("deviceId") ? body["deviceId"] : Json(nullptr);
            if (address == "telemetryStreamStarted")
                dispatch([this, eventdevice, device] { emit on_telemetry_stream_started(eventdevice, device); });
            else
                dispatch([this, eventdevice, device] { emit on_telemetry_stream_ended(eventdevice, device); });
        } else if (address == reply_uuid_.toStdString()) {
            dispatch([this, body = std::move(body)] { emit on_list_telemetry_sessions(body); });
        }
    } catch (const std::exception& e) {
        // As the error handler: reported, and the connection stays open.
        log_error("{}: Websocket error: {}", kLog, e.what());
        dispatch([this, text = QString::fromUtf8(e.what())] { emit on_connection_error(text); });
    }
}

void VelmorLivestream::on_bus_error(QWebSocket* ws) {
    // Qt may report one failure twice (a refused handshake does): one report per connection.
    if (ws != ws_ || bus_error_reported_)
        return;
    bus_error_reported_ = true;
    const QString text = ws->errorString();
    log_error("{}: Websocket error: {}", kLog, text);
    dispatch([this, text] { emit on_connection_error(text); });
}

void VelmorLivestream::on_bus_closed(QWebSocket* ws) {
    if (ws != ws_)
        return;
    stop_bus_timers();
    log_info("{}: Websocket closed with status {}: {}", kLog, static_cast<int>(ws->closeCode()), ws->closeReason());
    dispatch([this] { emit on_connection_close(); });
    if (closed_)
        return;
    if (on_dashboard_)
        dispatch([this] { emit reconnect_toast(QString::fromLatin1(RECONNECT_TOAST_TEXT)); });
    log_info("{}: livestream connection ended, reconnecting in {} s", kLog, EVENTBUS_RECONNECT_DELAY);
    if (bus_reconnect_)
        bus_reconnect_->cancel();
    bus_reconnect_ = Clock::instance().schedule_once(this, EVENTBUS_RECONNECT_DELAY, [this] {
        guarded([this] { start_bus_connection(); }, "VelmorLivestream");
    });
}

void VelmorLivestream::stop_bus_timers() {
    if (keep_alive_) {
        keep_alive_->cancel();
        keep_alive_.reset();
        log_debug("{}: Ping thread exiting", kLog);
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

bool VelmorLivestream::send_on(QWebSocket* ws, const std::string& text) {
    if (!ws) {
        log_error("{}: could not send websocket message, websocket does not exist", kLog);
        return false;
    }
    if (ws->state() != QAbstractSocket::ConnectedState) {
        log_error("{}: Web socket is closed", kLog);
        return false;
    }
    if (ws->sendTextMessage(QString::fromStdString(text)) < 0) {
        log_error("{}: Failed to send websocket message {}", kLog, ws->errorString());
        return false;
    }
    return true;
}

void VelmorLivestream::send_bus_frame(const std::string& text) { send_on(ws_, text); }

}  // namespace velmor
