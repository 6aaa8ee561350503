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

void LivestreamTransport::report_flood(long long waiting) {
    ++flooded_connections_;
    const std::string text = format("the live stream sends faster than the dashboard takes its samples ({} waiting); "
                                    "reconnecting",
                                    waiting);
    log_error("{}: {}", log_name_, text);
    deliver([&events = events_, text = QString::fromStdString(text)] { emit events.on_connection_error(text); });
}

}  // namespace velmor
