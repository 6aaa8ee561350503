#pragma once
// Records every event of a live stream, in order, as {"e": kind, ...} entries, and whether any
// arrived off the GUI thread.

#include "service/api/registration.h"
#include "service/live/velmor_livestream.h"

#include <QCoreApplication>
#include <QThread>

namespace velmor::testing {

// For one scope: a service registered far away and a deployment that names these live
// addresses, so that the login token may go to them and to nothing else.
struct LiveTokenDestinations {
    explicit LiveTokenDestinations(std::vector<std::string> addresses, const char* backend = BACKEND_GRAPHQL) {
        register_velmor_application("app", "", std::string("https://api.velmor.example/"), backend);
        set_deployment_token_hosts(std::move(addresses));
    }
    ~LiveTokenDestinations() {
        set_deployment_token_hosts({});
        unregister_velmor_application();
    }
};

inline void record_livestream_events(VelmorLivestream& live, Json& log, bool& off_thread) {
    auto note = [&log, &off_thread](Json entry) {
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            off_thread = true;
        log.push_back(std::move(entry));
    };
    QObject::connect(&live, &VelmorLivestream::on_connection_open, [note] { note(Json{{"e", "open"}}); });
    QObject::connect(&live, &VelmorLivestream::on_connection_close, [note] { note(Json{{"e", "close"}}); });
    QObject::connect(&live, &VelmorLivestream::on_connection_error,
                     [note](const QString& d) { note(Json{{"e", "error"}, {"details", d.toStdString()}}); });
    QObject::connect(&live, &VelmorLivestream::on_telemetry_stream_started, [note](const Json& id, const Json& dev) {
        note(Json{{"e", "started"}, {"id", id}, {"device", dev}});
    });
    QObject::connect(&live, &VelmorLivestream::on_telemetry_stream_ended, [note](const Json& id, const Json& dev) {
        note(Json{{"e", "ended"}, {"id", id}, {"device", dev}});
    });
    QObject::connect(&live, &VelmorLivestream::on_sensor_data,
                     [note](const Json& d) { note(Json{{"e", "sensor"}, {"data", d}}); });
    QObject::connect(&live, &VelmorLivestream::on_eventdevice,
                     [note](const Json& d) { note(Json{{"e", "eventdevice"}, {"data", d}}); });
    QObject::connect(&live, &VelmorLivestream::on_list_telemetry_sessions,
                     [note](const Json& d) { note(Json{{"e", "sessions"}, {"data", d}}); });
}

}  // namespace velmor::testing
