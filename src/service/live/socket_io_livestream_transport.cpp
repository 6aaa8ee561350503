/*
 * Carries the live stream over Socket.IO with one client per event device. open() only stores the
 * address and headers; subscribe() works out the endpoint, adds the device to devices_ and opens
 * its client, whose signals connect_client turns into queued events. on_event sorts incoming
 * topics, and telemetry also feeds the lap detection, which raises a notice when LapCount changes
 * and no lap topic has come first. Signals of a client that no longer belongs to its id are told
 * apart by is_current. The free functions at the top hold the rules for endpoint, origin, headers
 * and payloads.
 */
#include "service/live/socket_io_livestream_transport.h"

#include "core/log.h"
#include "core/text.h"
#include "service/api/registration.h"
#include "service/net/address_rules.h"
#include "service/net/socket_io_client.h"

#include <QDateTime>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace velmor {

namespace {

constexpr const char* kSocketIoLog = "SocketIoLivestreamTransport";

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

// A setting that is present but empty counts as absent wherever this test is used.
bool nonempty(const std::optional<std::string>& s) { return s && !s->empty(); }

// Keeps "not set" apart from "set to nothing": the second comes back as an empty string.
// socketio_origin depends on the difference.
std::optional<std::string> env_value(const char* name) {
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qEnvironmentVariable(name).toStdString();
}

// The host is held without the brackets of an IPv6 address; socketio_endpoint puts them back when
// it builds the address.
struct HostPort {
    std::string host;
    std::string port;  // "" when none
};

// "host", "host:port", "[v6]", "[v6]:port" or a bare IPv6 address.
HostPort parse_netloc(std::string text) {
    HostPort out;
    // Drops a user part. The search runs from the end, so an "@" inside that part is cut off with
    // it.
    const auto at = text.rfind('@');
    if (at != std::string::npos)
        text = text.substr(at + 1);
    // "[::1]:5000" gives host "::1" and port "5000"; "[::1]" gives no port. Text without the
    // closing bracket falls through to the colon count below.
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find(']');
        if (close != std::string::npos) {
            out.host = text.substr(1, close - 1);
            if (close + 1 < text.size() && text[close + 1] == ':')
                out.port = text.substr(close + 2);
            return out;
        }
    }
    // Exactly one colon separates host and port, as in "pit:5001". Two or more mean a bare IPv6
    // address such as "fe80::1", which is kept whole because its last group could not be told from
    // a port.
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
        // QUrl answers -1 for an address without a port, so the port text then stays empty and the
        // caller picks the default.
        if (url.port() >= 0)
            out.port = std::to_string(url.port());
        // QUrl leaves the host empty when it cannot read the address; the text behind "://" is
        // then split by the looser rules of parse_netloc.
        if (out.host.empty())
            out = parse_netloc(text.substr(text.find("://") + 3));
        return out;
    }
    HostPort out = parse_netloc(text);
    out.host = lower_ascii(out.host);
    return out;
}

// Decides between http and https when nothing else names a scheme. The size tests demand at least
// one character before the suffix, so ".local" alone does not match.
bool names_local_machine_or_mdns(const std::string& host) {
    const std::string h = lower_ascii(host);
    return h == LOCAL_HOST_NAME || h == "127.0.0.1" || h == "::1" || h == "local" || h == "local." ||
           (h.size() > 6 && h.ends_with(".local")) || (h.size() > 7 && h.ends_with(".local."));
}

// True for null, false, zero, empty text and empty containers. parse_socketio_payload turns such
// values into an empty object, so a payload of 0 and a missing one look alike to its callers.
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
            // stod stops at the first character it cannot use, so the whole text must have been
            // consumed: "12.9" is read and cut to 12, while "12abc" uses 2 of 5 characters and is
            // refused.
            size_t used = 0;
            value = std::stod(text, &used);
            if (used != text.size())
                return std::nullopt;
        } catch (const std::exception&) {
            return std::nullopt;
        }
    } else
        return std::nullopt;
    // stod also accepts "nan" and "inf", which are refused here. The bound of 9e15 lies below
    // 2^53, so a double still holds each whole number exactly and the cast cannot overflow.
    if (!std::isfinite(value) || std::fabs(value) > 9e15)
        return std::nullopt;
    return static_cast<long long>(std::trunc(value));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Rules.

SocketIoEnvironment SocketIoEnvironment::from_process() {
    // subscribe() calls this for each new device unless an override is set, so a changed variable
    // affects the next subscription but not the devices already registered.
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
    // Case and surrounding blanks do not matter: " TRUE " switches debugging on. Other words, "on"
    // among them, leave it off.
    const std::string d = lower_ascii(trimmed(*debug));
    return d == "1" || d == "true" || d == "yes";
}

// Returns a complete http or https address. A full address, from the uri setting or else from
// base_address, wins outright; otherwise scheme, host and port are each chosen by their own order
// of precedence and joined at the end.
std::string socketio_endpoint(const std::optional<std::string>& base_address,
                              const std::optional<std::string>& processor_instance_host,
                              const SocketIoEnvironment& env) {
    const std::string direct = nonempty(env.uri) ? *env.uri : base_address.value_or("");
    if (!direct.empty()) {
        const std::string scheme = scheme_of(direct);
        if (scheme == "http" || scheme == "https")
            return strip_trailing_slashes(direct);
        // Socket.IO starts from an http address, so ws becomes http and wss becomes https. The
        // rest, port and path included, is kept except for trailing slashes.
        if (scheme == "ws" || scheme == "wss")
            return strip_trailing_slashes((scheme == "ws" ? "http" : "https") + direct.substr(direct.find("://")));
    }

    const std::string host_text = nonempty(processor_instance_host) ? *processor_instance_host
                                  : nonempty(env.broadcaster_host)  ? *env.broadcaster_host
                                                                    : std::string(LOCAL_HOST_NAME);
    const HostPort parsed = parse_host_text(host_text);
    // If parsing yields no host, the text is used as it came, so the address is not left without a
    // host part.
    const std::string host = parsed.host.empty() ? host_text : parsed.host;
    const std::string port = !parsed.port.empty()        ? parsed.port
                             : nonempty(env.broadcaster_port) ? *env.broadcaster_port
                                                              : std::string("5000");

    std::string scheme;
    const std::string base = lower_ascii(base_address.value_or(""));
    const std::string host_scheme = scheme_of(host_text);
    // The first source that names a scheme decides: the protocol setting, the base address, then
    // the host text. The base address can matter here only when a uri setting without a usable
    // scheme took its place above, since its own http or ws form would already have returned.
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
        // With no hint at all, this machine and mDNS names get http and other hosts https. For
        // example "pit.local" without a port setting becomes http on port 5000.
        scheme = names_local_machine_or_mdns(host) ? "http" : "https";
    }
    // An IPv6 address needs its brackets in an address.
    const std::string host_part = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    return scheme + "://" + host_part + ":" + port;
}

std::string socketio_origin(const std::string& endpoint, const SocketIoEnvironment& env,
                            const std::string& web_app_origin) {
    // Tests presence, not content: an origin setting that is set but empty replaces the default
    // too.
    if (env.origin)
        return *env.origin;
    const std::string e = lower_ascii(endpoint);
    if (e.starts_with("http://") || e.starts_with("ws://"))
        return std::string("http://") + LOCAL_HOST_NAME + ":3000";
    return web_app_origin;
}

std::string socketio_authorization(const Headers& headers) {
    std::string value = header_value(headers, "Authorization").value_or("");
    // The prefixes are taken off one after the other, so "Bearer JWT abc", "Bearer abc" and "JWT
    // abc" all give "abc". The comparison is case-sensitive, and without the header the result is
    // empty.
    if (value.starts_with("Bearer "))
        value = value.substr(7);
    if (value.starts_with("JWT "))
        value = value.substr(4);
    return trimmed(value);
}


Headers socketio_handshake_headers(const std::string& token, const std::string& eventdevice_id,
                                   const std::string& endpoint) {
    Headers headers = Json::object();
    // An endpoint that may not receive credentials gets no Authorization key at all. headers_for
    // relies on that absence to recognise a withheld token.
    if (!refuse_credentials_to(QUrl(QString::fromStdString(endpoint))))
        headers["Authorization"] = "JWT " + token;
    headers["X-Event-Device-ID"] = eventdevice_id;
    return headers;
}

// Accepts a value, its JSON text, or that text as bytes. The result need not be an object: the
// text "12" gives the number 12, so callers test the type themselves. Text that is no JSON, such
// as hello, becomes {"value": "hello"}.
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
            value = parse_json(text);
        } catch (const std::exception&) {  // no JSON, or nested too deep to be a real payload
            value = Json{{"value", text}};
        }
    }
    // Tested again after parsing, because non-empty text can hold an empty value: "0", "[]" and
    // "null" end up as an empty object here.
    if (is_falsy(value))
        return Json::object();
    return value;
}

Json telemetry_values(const Json& sample) {
    if (!sample.is_object())
        return Json::array();
    // A sample that already carries a "values" array is passed on unchanged. Otherwise each member
    // becomes an entry: {"Speed": 41, "Rpm": null} gives [{"name": "Speed", "value": 41}], with
    // the null left out.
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
    // Division rounds toward zero, so a clock before 1970 leaves a negative rest. -1 µs gives 0 s
    // and -1, corrected to -1 s and 999999.
    if (micros < 0) {
        micros += 1000000;
        --seconds;
    }
    std::string text = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC)
                           .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))
                           .toStdString();
    // A whole second is written without a fraction. The buffer fits exactly: the point, six digits
    // and the closing zero byte.
    if (micros != 0) {
        char buf[8];
        std::snprintf(buf, sizeof buf, ".%06lld", micros);
        text += buf;
    }
    return text + "Z";
}

// ---------------------------------------------------------------------------------------------
// The transport.

SocketIoLivestreamTransport::SocketIoLivestreamTransport(const LivestreamContext& context, LivestreamEvents& events,
                                                         QObject* parent)
    : LivestreamTransport(context, events, kSocketIoLog, parent) {}

// The clients' slots and header providers capture this object and use its tables, so the clients
// are deleted here, while those tables still exist. A client that is already gone reads as null,
// which delete ignores.
SocketIoLivestreamTransport::~SocketIoLivestreamTransport() {
    for (auto& [id, event] : pending_fallback_)
        if (event)
            event->cancel();
    for (auto& device : devices_)
        delete device.client.data();
}

std::vector<std::string> SocketIoLivestreamTransport::registered_ids() const {
    std::vector<std::string> ids;
    ids.reserve(devices_.size());
    for (const auto& d : devices_)
        ids.push_back(d.id);
    return ids;
}

// The pointer leads into the devices_ vector and is good only until an entry is added or removed,
// so it must not be kept across subscribe(), unsubscribe() or close().
SocketIoLivestreamTransport::Device* SocketIoLivestreamTransport::find_device(const std::string& id) {
    for (auto& d : devices_)
        if (d.id == id)
            return &d;
    return nullptr;
}

const SocketIoLivestreamTransport::Device* SocketIoLivestreamTransport::find_device(const std::string& id) const {
    return const_cast<SocketIoLivestreamTransport*>(this)->find_device(id);
}

SocketIoClient* SocketIoLivestreamTransport::client(const std::string& id) const {
    const Device* d = find_device(id);
    return d ? d->client.data() : nullptr;
}

std::string SocketIoLivestreamTransport::endpoint_of(const std::string& id) const {
    const Device* d = find_device(id);
    return d ? d->endpoint : std::string();
}

// An id can be unsubscribed and subscribed again, which gives it a new client. Comparing the
// client as well as the id keeps late signals of the old one from acting on the new entry.
bool SocketIoLivestreamTransport::is_current(const std::string& id, const SocketIoClient* client) const {
    const Device* d = find_device(id);
    return d && d->client == client;
}

void SocketIoLivestreamTransport::report_error(const std::string& text) {
    deliver([&events = events_, text = QString::fromStdString(text)] { emit events.on_connection_error(text); });
}

// Opens no socket. The opening is reported at once, and again by each device's client when it
// connects. Devices already subscribed keep their endpoint, but headers_ is read anew at each
// connection attempt.
void SocketIoLivestreamTransport::open(const QString& url, const Headers& header) {
    base_ = url.toStdString();
    headers_ = header.is_object() ? header : Json::object();
    running_ = true;
    log_info("{}: live-stream manager ready (Socket.IO)", kSocketIoLog);
    deliver([&events = events_] { emit events.on_connection_open(); });
}

void SocketIoLivestreamTransport::close() {
    running_ = false;
    std::vector<Device> devices;
    // The table is emptied before a client is closed, so signals raised during close() find no
    // current device and their topics are ignored.
    devices.swap(devices_);
    last_lap_count_.clear();
    last_lap_notice_.clear();
    for (auto& [id, event] : pending_fallback_)
        if (event)
            event->cancel();
    pending_fallback_.clear();
    for (auto& device : devices) {
        // Caught per device, so one failing client does not keep the rest from being closed.
        try {
            if (device.client) {
                device.client->close();
                device.client->deleteLater();
            }
        } catch (const std::exception& e) {
            log_error("{}: error while disconnecting {}: {}", kSocketIoLog, device.id, e.what());
        }
    }
}

void SocketIoLivestreamTransport::subscribe(const std::string& id, const std::optional<std::string>& host) {
    // A second subscribe for a registered id changes nothing, even with another host; unsubscribe
    // first to move a device to a new endpoint.
    if (find_device(id))
        return;
    const SocketIoEnvironment env = env_override_ ? *env_override_ : SocketIoEnvironment::from_process();
    const std::string endpoint = socketio_endpoint(base_, host, env);
    // A refused endpoint leaves no entry in devices_, so the same id can be subscribed again
    // later.
    if (const auto refusal = refuse_connection_to(QUrl(QString::fromStdString(endpoint)))) {
        log_error("{}: {}", kSocketIoLog, refusal->text);
        report_error(refusal->text);
        return;
    }

    SocketIoOptions options;
    options.origin = QString::fromStdString(socketio_origin(endpoint, env, web_app_origin_));
    options.reconnection = true;
    options.reconnect_delay = RECONNECT_DELAY;
    options.reconnect_delay_max = RECONNECT_DELAY_MAX;
    options.ssl = ssl_context();
    options.debug = env.debug_enabled();
    options.log_name = QStringLiteral("SocketIoClient(%1)").arg(QString::fromStdString(id));
    auto* client = new SocketIoClient(QUrl(QString::fromStdString(endpoint)), options, this);
    // The entry must exist and the slots must be connected before open(), because the slots look
    // the device up by id and client.
    devices_.push_back(Device{id, endpoint, client});
    connect_client(client, id, endpoint);
    log_info("{}: starting the live stream of {} at {}", kSocketIoLog, id, endpoint);
    client->open();
}

void SocketIoLivestreamTransport::connect_client(SocketIoClient* client, const std::string& id,
                                                 const std::string& endpoint) {
    // Asked by the client for its handshake headers, so the token is looked up when it is needed
    // instead of being fixed at subscription.
    client->set_header_provider([this, id, endpoint] {
        Headers headers = Json::object();
        guarded([&] { headers = headers_for(id, endpoint); }, kSocketIoLog);
        return headers;
    });
    connect(client, &SocketIoClient::connected, this, guarded_slot([this, id, endpoint, client] {
                // A successful connect re-arms the report in on_connect_failed: the next failure
                // is an event again, not just a log line.
                if (Device* d = find_device(id); d && d->client == client)
                    d->error_reported = false;
                log_info("{}: Socket.IO connected to {} for {}", kSocketIoLog, endpoint, id);
                // Both signals travel in one queued call, so no other queued event comes between
                // the opening and the start of the stream.
                deliver([&events = events_, id] {
                    emit events.on_connection_open();
                    emit events.on_telemetry_stream_started(Json(id), Json(nullptr));
                });
            }));
    connect(client, &SocketIoClient::disconnected, this, guarded_slot([this, id, client](const QString& reason) {
                // Lap state is dropped when this client is current or the id is no longer
                // registered. If a newer client holds the id, the state belongs to that one and
                // stays.
                if (is_current(id, client) || !find_device(id))
                    forget_lap_state(id);
                log_info("{}: Socket.IO disconnected for {}: {}", kSocketIoLog, id, reason);
                deliver([&events = events_, id] {
                    emit events.on_telemetry_stream_ended(Json(id), Json(nullptr));
                    emit events.on_connection_close();
                });
            }));
    connect(client, &SocketIoClient::connect_error, this, guarded_slot([this, endpoint](const Json& data) {
                const std::string text = format("Socket.IO connection error at {}: {}", endpoint, log_json_payload(data));
                log_warning("{}: {}", kSocketIoLog, text);
                report_error(text);
            }));
    connect(client, &SocketIoClient::connect_failed, this,
            guarded_slot([this, id, endpoint, client](const QString& kind, const QString& message) {
                on_connect_failed(id, endpoint, client, kind, message);
            }));
    connect(client, &SocketIoClient::reconnect_scheduled, this, guarded_slot([endpoint](double delay, long long) {
                log_info("{}: reconnecting to {} in {}s", kSocketIoLog, endpoint,
                         static_cast<long long>(std::llround(delay)));
            }));
    connect(client, &SocketIoClient::event_received, this,
            guarded_slot([this, id, client](const QString& name, const Json& args) {
                if (is_current(id, client))
                    on_event(id, name, args);
            }));
}

void SocketIoLivestreamTransport::on_connect_failed(const std::string& id, const std::string& endpoint,
                                                    const SocketIoClient* client, const QString& kind,
                                                    const QString& message) {
    Device* d = find_device(id);
    if (!d || d->client != client)
        return;
    QString escaped = message;
    // Backslashes are doubled before quotes are escaped; the other order would double the
    // backslashes just added for the quotes. it's becomes it\'s.
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"));
    const std::string text = format("Socket.IO error at {}: {}('{}')", endpoint, kind, log_payload(escaped));
    // Reported once until the next connect; every further failure is only logged.
    if (d->error_reported) {
        log_warning("{}: {}", kSocketIoLog, text);
        return;
    }
    d->error_reported = true;
    log_error("{}: {}", kSocketIoLog, text);
    report_error(text);
}

void SocketIoLivestreamTransport::unsubscribe(const std::string& id) {
    QPointer<SocketIoClient> client;
    for (auto it = devices_.begin(); it != devices_.end(); ++it) {
        if (it->id == id) {
            // The client is remembered before the entry is erased, and closed only after it, so
            // topics that still arrive from it fail the is_current test.
            client = it->client;
            devices_.erase(it);
            break;
        }
    }
    forget_lap_state(id);
    if (client) {
        client->close();
        client->deleteLater();
        log_info("{}: live stream stopped for {}", kSocketIoLog, id);
    }
}

// Answered from devices_ without asking the server. The ids come in the order of their
// subscription, and an empty table gives an empty list.
void SocketIoLivestreamTransport::list_sessions() {
    Json ids = Json::array();
    for (const auto& d : devices_)
        ids.push_back(d.id);
    deliver([&events = events_, answer = Json{{"values", std::move(ids)}}] { emit events.on_list_telemetry_sessions(answer); });
}

Headers SocketIoLivestreamTransport::headers_for(const std::string& id, const std::string& endpoint) {
    // The current token at each attempt: a token refreshed since registration is the one sent.
    const std::string token = context_.current_token().value_or(socketio_authorization(headers_));
    Headers headers = socketio_handshake_headers(token, id, endpoint);
    if (!headers.contains("Authorization"))
        if (Device* d = find_device(id); d && !d->token_withheld_warned) {
            // The flag is kept per device, so repeated connection attempts do not repeat the
            // warning, while a device subscribed anew warns once more.
            d->token_withheld_warned = true;
            warn_token_withheld(QUrl(QString::fromStdString(endpoint)));
        }
    return headers;
}

void SocketIoLivestreamTransport::on_event(const std::string& id, const QString& name, const Json& args) {
    const std::string topic = name.toStdString();
    // A topic is the id, a slash and a kind. With id "42", "42/lap" passes; "421/lap" fails on the
    // character after the id, and "42/" is too short to name a kind. Comparing the whole id lets
    // it contain slashes itself.
    if (topic.size() <= id.size() + 1 || topic.compare(0, id.size(), id) != 0 || topic[id.size()] != '/')
        return;
    const std::string_view kind = std::string_view(topic).substr(id.size() + 1);
    static const Json none;
    // Only the first argument is read. Without one the shared null is used, which parses to an
    // empty object.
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
        // The id is filled in only where the message lacks one. A message that is not an object is
        // passed on as it is.
        if (message.is_object() && !message.contains("eventDeviceId"))
            message["eventDeviceId"] = id;
        deliver([&events = events_, message = std::move(message)] { emit events.on_eventdevice(message); });
    } else if (kind == "alert_message" || kind == "alert_message_ack" || kind == "alert_message_reply") {
        log_debug("{}: {} for {}: {}", kSocketIoLog, kind, id, log_json_payload(parse_socketio_payload(raw)));
    }
}

void SocketIoLivestreamTransport::handle_telemetry(const std::string& id, const Json& payload) {
    check_lap_change(id, payload);
    Json data = Json::object();
    data["eventDeviceId"] = id;
    data["values"] = telemetry_values(payload);
    // Nothing is queued for an id that is not registered. deliver_sample may run waiting handlers
    // right here, and one of them may unsubscribe this device, so no step follows it.
    if (!find_device(id))
        return;
    deliver_sample([&events = events_, data = std::move(data)] { emit events.on_sensor_data(data); });
}

void SocketIoLivestreamTransport::check_lap_change(const std::string& id, const Json& sample) {
    if (!sample.is_object())
        return;
    const auto it = sample.find("LapCount");
    if (it == sample.end() || it->is_null())
        return;
    const auto count = whole_lap_count(*it);
    if (!count) {
        log_warning("{}: could not parse LapCount {}", kSocketIoLog, log_json_payload(*it));
        return;
    }
    // The first count only sets the baseline. After 4, another 4 does nothing and 5 schedules a
    // notice; so does a fall to 0, since any difference counts.
    const auto previous = last_lap_count_.find(id);
    const bool changed = previous != last_lap_count_.end() && previous->second != *count;
    last_lap_count_[id] = *count;
    if (!changed)
        return;
    // One fallback per id is pending at most: a further change cancels the older one, and the
    // delay starts again with the newer sample.
    if (auto pending = pending_fallback_.find(id); pending != pending_fallback_.end() && pending->second)
        pending->second->cancel();
    // The delay gives the device's own lap topic time to arrive; raise_lap_notice then cancels
    // this fallback. The sample is copied because the payload belongs to the signal that brought
    // it.
    pending_fallback_[id] = Clock::instance().schedule_once(this, LAP_COUNT_FALLBACK_DELAY, [this, id, copy = sample] {
        auto pending = pending_fallback_.find(id);
        if (pending == pending_fallback_.end())
            return;
        const ClockEventPtr keep = std::move(pending->second);  // the event runs this very callback
        // Erased before the notice is raised, so raise_lap_notice finds no pending entry and does
        // not cancel the event whose callback is running.
        pending_fallback_.erase(pending);
        raise_lap_notice(id, copy, "telemetry LapCount fallback");
    });
}

void SocketIoLivestreamTransport::raise_lap_notice(const std::string& id, const Json& payload_in, const char* source) {
    const Json payload = payload_in.is_object() ? payload_in : Json::object();
    const double now = Clock::instance().now();
    // The lap topic and the LapCount fallback can announce the same lap, so a second notice within
    // LAP_NOTICE_MIN_GAP is dropped. A dropped one does not move the stored time, so repeated
    // duplicates cannot stretch the gap.
    if (const auto last = last_lap_notice_.find(id);
        last != last_lap_notice_.end() && now - last->second < LAP_NOTICE_MIN_GAP) {
        log_debug("{}: duplicate lap notice for {} from {} dropped", kSocketIoLog, id, source);
        return;
    }
    last_lap_notice_[id] = now;
    if (auto pending = pending_fallback_.find(id); pending != pending_fallback_.end()) {
        if (pending->second)
            pending->second->cancel();
        pending_fallback_.erase(pending);
    }
    Json lap_time = nullptr;
    // The first spelling present wins, even if its value is null. If none is there, the duration
    // goes out as null.
    for (const char* key : {"lap_time", "lapTime", "LapTime"}) {
        if (const auto it = payload.find(key); it != payload.end()) {
            lap_time = *it;
            break;
        }
    }
    Json aggregates = Json::object();
    if (const auto it = payload.find("aggregates"); it != payload.end() && !is_falsy(*it))
        aggregates = *it;
    // The notice leaves through on_eventdevice, the same event that carries the "event" topic, so
    // receivers tell it by its members newLap and lapStats.
    Json notice = Json::object();
    notice["eventDeviceId"] = id;
    notice["newLap"] = Json{{"duration", lap_time}};
    notice["lapStats"] = Json{{"aggregates", aggregates}};
    notice["timestamp"] = Json{{"$date", iso_utc_now()}};
    log_info("{}: lap notice for {} from {}", kSocketIoLog, id, source);
    deliver([&events = events_, notice = std::move(notice)] { emit events.on_eventdevice(notice); });
}

// Used when a stream ends or is unsubscribed. With the last count gone, the first sample after a
// reconnect is a new baseline, so laps driven in between raise no notice.
void SocketIoLivestreamTransport::forget_lap_state(const std::string& id) {
    last_lap_count_.erase(id);
    last_lap_notice_.erase(id);
    if (auto pending = pending_fallback_.find(id); pending != pending_fallback_.end()) {
        if (pending->second)
            pending->second->cancel();
        pending_fallback_.erase(pending);
    }
}

}  // namespace velmor
