#pragma once
// The live stream of one login as the login state and the connection use it: the login state
// opens and closes it, the connection hands its live-telemetry client to the screens. The login
// state's default (VelmorLivestreamConnection, login_state/login_state_services.h) wraps a
// VelmorLivestream; tests put stand-ins in its place.

#include "service/net/blocking_http.h"

#include <QObject>
#include <QString>

namespace velmor {
class VelmorLivestream;
}

namespace velmor::screens {

class LivestreamConnection : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void open_connection(const QString& address, const Headers& headers) = 0;
    virtual void close_connection() = 0;
    virtual void list_telemetry_sessions() = 0;
    // The live-telemetry client that screens subscribe to (null for stand-ins).
    virtual VelmorLivestream* velmor_livestream() const { return nullptr; }

signals:
    void on_connection_close();
    void on_connection_error(const QString& details);
};

}  // namespace velmor::screens
