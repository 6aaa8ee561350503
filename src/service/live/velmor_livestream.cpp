/*
 * Forwards live-stream calls to one of two transports, Socket.IO for the GraphQL backend or the
 * event bus otherwise. The choice is made afresh on each call, so a changed backend setting takes
 * effect at the next one without rebuilding anything. Both transports exist from construction and
 * share one context holding the token and the dashboard flag; closing reaches both.
 */
#include "service/live/velmor_livestream.h"

#include "core/property.h"
#include "core/text.h"
#include "service/api/registration.h"

#include <cmath>

namespace velmor {

VelmorLivestream::VelmorLivestream(QObject* parent) : VelmorLivestream(nullptr, parent) {}

VelmorLivestream::VelmorLivestream(TokenHolderPtr token, QObject* parent)
    : LivestreamEvents(parent),
      context_{std::move(token)},
      use_graphql_([] { return use_graphql_backend(); }),
      socketio_(new SocketIoLivestreamTransport(context_, *this, this)),
      eventbus_(new EventBusLivestreamTransport(context_, *this, this)) {}

VelmorLivestream::~VelmorLivestream() {
    // The transports read context_: they go before it does.
    delete socketio_;
    // Deleting a child also takes it off its parent's list, so the QObject base destructor, which
    // runs after context_ is gone, does not delete it again.
    delete eventbus_;
}

void VelmorLivestream::set_token_holder(TokenHolderPtr token) { context_.token = std::move(token); }

void VelmorLivestream::set_backend_selector(std::function<bool()> use_graphql) { use_graphql_ = std::move(use_graphql); }

void VelmorLivestream::set_socketio_environment(std::optional<SocketIoEnvironment> env) {
    socketio_->set_environment(std::move(env));
}

void VelmorLivestream::set_web_app_origin(std::string origin) { socketio_->set_web_app_origin(std::move(origin)); }

void VelmorLivestream::set_is_on_dashboard_page(bool on) {
    set_property(this, context_.on_dashboard, on, &VelmorLivestream::is_on_dashboard_page_changed);
}

// An empty selector, or one that throws, yields the event bus, so callers get a non-null transport
// and no exception from the choice.
LivestreamTransport* VelmorLivestream::transport() const {
    bool graphql = false;
    try {
        graphql = use_graphql_ && use_graphql_();
    } catch (...) {
        graphql = false;
    }
    if (graphql)
        return socketio_;
    return eventbus_;
}

void VelmorLivestream::open_connection(const QString& url, const Headers& header) {
    transport()->open(url, header);
}

void VelmorLivestream::close_connection() {
    // Closes both, since the selector may have changed its answer after the connection was opened.
    socketio_->close();
    eventbus_->close();
}

void VelmorLivestream::register_sensor_data(const Json& eventdevice_id,
                                            const std::optional<std::string>& processor_instance_host) {
    transport()->subscribe(id_text(eventdevice_id), processor_instance_host);
}

void VelmorLivestream::unregister_sensor_data(const Json& eventdevice_id) {
    transport()->unsubscribe(id_text(eventdevice_id));
}

void VelmorLivestream::list_telemetry_sessions() { transport()->list_sessions(); }

}  // namespace velmor
