/*
 * Brings up the Socket.IO endpoint and the event bus on one shared clock, first taking down
 * whatever an earlier start left running.
 */
#include "devservice/live_servers.h"

#include "core/log.h"

namespace velmor::dev {

bool LiveServers::start(QObject* parent, const QString& token) {
    stop();
    clock = std::make_unique<QtClock>();
    socketio = new SocketIoServer(clock.get(), parent);
    eventbus = new EventBus(clock.get(), parent);
    if (!socketio->listen(0) || !eventbus->listen(0)) {
        log_error("DevService: cannot listen for the live stream on 127.0.0.1");
        stop();
        return false;
    }
    socketio->set_token(token);
    eventbus->set_token(token);
    socketio->set_replay(demo_recorded_lap());
    eventbus->start_replay(1, 1, demo_recorded_lap());
    return true;
}

void LiveServers::stop() {
    // Both servers were given the raw clock pointer, so they go before the clock does.
    delete socketio;
    socketio = nullptr;
    delete eventbus;
    eventbus = nullptr;
    clock.reset();
}

}  // namespace velmor::dev
