/*
 * Runs the queue that carries a transport's events to their receivers: a queued call posts one
 * drain, which runs the waiting calls in order and stops once the transport is gone. The queue is
 * held by shared pointer, so a drain outlives a handler that destroys the transport. The login
 * token is also read here, at the moment it is asked for.
 */
#include "service/live/livestream_transport.h"

#include "core/log.h"
#include "core/text.h"
#include "service/api/registration.h"

namespace velmor {

std::optional<std::string> LivestreamContext::current_token() const {
    if (!token)
        return std::nullopt;
    return trimmed(token->token_text());
}

std::string value_text(const Json& v) { return v.is_string() ? v.get<std::string>() : to_compact_json(v); }

LivestreamTransport::LivestreamTransport(const LivestreamContext& context, LivestreamEvents& events,
                                         std::string log_name, QObject* parent)
    : QObject(parent), context_(context), events_(events), log_name_(std::move(log_name)) {}

void LivestreamTransport::warn_token_withheld(const QUrl& address) const {
    const auto refusal = refuse_credentials_to(address);
    log_warning("{}: connecting to {} without the login token: {}", log_name_, origin_of(address),
                refusal ? refusal->text : std::string("it is not the service's address"));
}

LivestreamTransport::~LivestreamTransport() { queue_->gone = true; }

void LivestreamTransport::post_drain() {
    if (queue_->drain_posted)
        return;
    queue_->drain_posted = true;
    post_to_gui(this, [queue = queue_] {
        // Cleared before the loop, so a call queued by a handler can post a drain of its own even
        // if this one ends early.
        queue->drain_posted = false;
        while (run_first(queue)) {
        }
    });
}

bool LivestreamTransport::run_first(const WaitingPtr& queue) {
    if (queue->gone || queue->calls.empty())
        return false;
    // Taken out of the queue before it runs, since its handler may re-enter run_first through
    // deliver_sample.
    Waiting::Call call = std::move(queue->calls.front());
    queue->calls.pop_front();
    if (call.sample)
        --queue->samples;
    guarded(call.fn, "post_to_gui");
    return true;
}

}  // namespace velmor
