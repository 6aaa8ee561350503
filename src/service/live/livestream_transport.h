#pragma once
// One form of the live stream behind VelmorLivestream: a transport connects, subscribes event
// devices and turns what arrives into the stream's events, emitted on the facade's
// LivestreamEvents on the GUI thread, each through one queued call (deliver()) in the order of
// its causes. A live sample is one such call too (deliver_sample()): none is batched or left out.
// The sockets live on the GUI thread; the call is queued all the same, so that a receiver may
// close, unregister or reconnect from its handler without ending a socket inside its own signal.
//
// What both forms read from their facade at the moment they need it lives once, in the
// LivestreamContext the facade owns: the login token of this moment and whether the dashboard
// is shown.

#include "core/input_limits.h"
#include "core/json.h"
#include "core/threading.h"
#include "service/api/token_holder.h"
#include "service/net/address_rules.h"
#include "service/net/blocking_http.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace velmor {

// The state a facade shares with its transports (owned by the facade, outliving them).
struct LivestreamContext {
    // The login token read at every (re)connect; none: the headers given to open are used.
    TokenHolderPtr token;
    bool on_dashboard = false;

    // The holder's token of this moment, without surrounding blanks; nullopt without a holder.
    std::optional<std::string> current_token() const;
};

// The live samples of one connection handed to the GUI thread and not yet delivered.
struct PendingSamples {
    long long waiting = 0;
    // The connection was ended for sending too fast (once per connection).
    bool shed = false;
};
using PendingSamplesPtr = std::shared_ptr<PendingSamples>;

// A value as text: text as it is, anything else as compact JSON.
std::string value_text(const Json& v);

// The events of a live stream, whichever form carries them. VelmorLivestream is the one its
// callers connect to; its transports emit on it.
class LivestreamEvents : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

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
};

// One form: the facade's operations, carried out over that form's connections.
class LivestreamTransport : public QObject {
    Q_OBJECT

public:
    LivestreamTransport(const LivestreamContext& context, LivestreamEvents& events, std::string log_name,
                        QObject* parent = nullptr);

    // The facade's operations, with the event-device id already in its text form.
    virtual void open(const QString& url, const Headers& header) = 0;
    // Ends every connection for good and forgets every table.
    virtual void close() = 0;
    virtual void subscribe(const std::string& id, const std::optional<std::string>& processor_instance_host) = 0;
    virtual void unsubscribe(const std::string& id) = 0;
    virtual void list_sessions() = 0;

    // Open and not closed since.
    bool running() const { return running_; }
    // Connections ended because more than pending_sample_limit() of their samples waited.
    long long flooded_connections() const { return flooded_connections_; }
    // MAX_PENDING_LIVE_SAMPLES unless set (tests set a small one).
    long long pending_sample_limit() const { return pending_sample_limit_; }
    void set_pending_sample_limit(long long limit) { pending_sample_limit_ = limit; }

protected:
    // Runs fn (which emits on events_) on the GUI thread in one queued call, through guarded();
    // dropped when this transport is gone by then.
    template <typename F>
    void deliver(F fn) {
        post_to_gui(this, std::move(fn));
    }
    // Runs fn (which emits one sample) as deliver() does, counted in pending while it waits.
    // When more than pending_sample_limit() wait, the peer sends faster than the GUI takes
    // them: shed() is called once for that connection (it ends the connection, which reconnects)
    // after the flood is logged, counted and reported; the samples received are still delivered.
    template <typename F, typename Shed>
    void deliver_sample(const PendingSamplesPtr& pending, F fn, Shed shed) {
        if (++pending->waiting > pending_sample_limit_ && !pending->shed) {
            pending->shed = true;
            report_flood(pending->waiting);
            shed();
        }
        deliver([pending, fn = std::move(fn)]() mutable {
            --pending->waiting;
            fn();
        });
    }
    // Wraps a slot so that it runs through guarded(), logged under this transport's name. The
    // slot takes exactly the arguments of its signal (the wrapper forwards them all).
    template <typename F>
    auto guarded_slot(F fn) const {
        return guard(std::move(fn), log_name_);
    }
    // Logs that the login token stays home because address is not one the token may go to
    // (refuse_credentials_to: no TLS, or not the service's).
    void warn_token_withheld(const QUrl& address) const;
    // Logs and counts a connection ended for its flood, and reports it as a connection error.
    void report_flood(long long waiting);

    const LivestreamContext& context_;
    LivestreamEvents& events_;
    const std::string log_name_;
    bool running_ = false;
    long long flooded_connections_ = 0;
    long long pending_sample_limit_ = MAX_PENDING_LIVE_SAMPLES;
};

}  // namespace velmor
