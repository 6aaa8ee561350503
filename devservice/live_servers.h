#pragma once
// The live-stream side of a DevService: its Socket.IO endpoint and its event bus, each on a
// port of its own on 127.0.0.1, with a clock of their own (so a test's FakeClock on another
// thread never drives them). In the demo seed event device 1 (device 1) streams a recorded lap
// on the bus, and every device that connects to the Socket.IO endpoint streams it too.

#include "core/clock.h"
#include "devservice/eventbus.h"
#include "devservice/socketio_server.h"

#include <QObject>
#include <QString>
#include <memory>

namespace velmor::dev {

struct LiveServers {
    std::unique_ptr<QtClock> clock;
    SocketIoServer* socketio = nullptr;
    EventBus* eventbus = nullptr;

    // Starts both on free ports, owned by parent (on its thread); token: the login token they
    // require. False when a port cannot be bound (nothing is left running then).
    bool start(QObject* parent, const QString& token);
    void stop();
};

}  // namespace velmor::dev
