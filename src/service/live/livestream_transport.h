#pragma once
// One form of the live stream behind VelmorLivestream: a transport connects, subscribes event
// devices and turns what arrives into the stream's events, emitted on the facade's
// LivestreamEvents on the GUI thread, one call each, in the order of their causes. The calls wait
// in the transport's own queue, run on the next turn of the event loop (deliver()), so that a
// receiver may close, unregister or reconnect from its handler without ending a socket inside its
// own signal. A live sample is one such call too (deliver_sample()): none is batched or left out.
// The sockets live on the GUI thread and one read may bring thousands of samples: when more than
// pending_sample_limit() samples wait, the read itself runs the oldest calls first, so the socket
// is read only as fast as the dashboard takes the samples and the kernel and the peer hold the
// rest. What waits stays bounded however long a peer sends; no connection is ended for it.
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
#include <algorithm>
#include <deque>
#include <functional>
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
    ~LivestreamTransport() override;

    // The facade's operations, with the event-device id already in its text form.
    virtual void open(const QString& url, const Headers& header) = 0;
    // Ends every connection for good and forgets every table.
    virtual void close() = 0;
    virtual void subscribe(const std::string& id, const std::optional<std::string>& processor_instance_host) = 0;
    virtual void unsubscribe(const std::string& id) = 0;
    virtual void list_sessions() = 0;

    // Open and not closed since.
    bool running() const { return running_; }
    // Samples waiting for the GUI thread now, and the most that ever waited at once.
    long long waiting_samples() const { return queue_->samples; }
    long long most_waiting_samples() const { return queue_->most_samples; }
    // MAX_PENDING_LIVE_SAMPLES unless set (tests set a small one).
    long long pending_sample_limit() const { return pending_sample_limit_; }
    void set_pending_sample_limit(long long limit) { pending_sample_limit_ = limit; }

protected:
    // Queues fn (which emits on events_) behind the calls already waiting; they run in order on
    // the GUI thread's next turn, each through guarded(), and are dropped when this transport is
    // gone by then.
    template <typename F>
    void deliver(F fn) {
        queue_->calls.push_back({std::function<void()>(std::move(fn)), false});
        post_drain();
    }
    // Queues fn (which emits one sample) as deliver() does. With pending_sample_limit() samples
    // already waiting, the oldest calls run first, here and in order, until there is room: the
    // caller (a socket's read) waits as long as the dashboard takes them.
    template <typename F>
    void deliver_sample(F fn) {
        while (queue_->samples >= pending_sample_limit_ && run_first(queue_)) {
        }
        queue_->calls.push_back({std::function<void()>(std::move(fn)), true});
        queue_->most_samples = std::max(queue_->most_samples, ++queue_->samples);
        post_drain();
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

    const LivestreamContext& context_;
    LivestreamEvents& events_;
    const std::string log_name_;
    bool running_ = false;
    long long pending_sample_limit_ = MAX_PENDING_LIVE_SAMPLES;

private:
    // The calls waiting for the GUI thread, oldest first. Shared with a running drain, which
    // stops when the transport is gone (a receiver may end it from its handler).
    struct Waiting {
        struct Call {
            std::function<void()> fn;
            bool sample = false;
        };
        std::deque<Call> calls;
        long long samples = 0;
        long long most_samples = 0;
        bool drain_posted = false;
        bool gone = false;
    };
    using WaitingPtr = std::shared_ptr<Waiting>;

    // Posts one call that runs the queue, unless one is already on its way.
    void post_drain();
    // Runs the oldest waiting call; false when there is none or the transport is gone.
    static bool run_first(const WaitingPtr& queue);

    WaitingPtr queue_ = std::make_shared<Waiting>();
};

}  // namespace velmor
