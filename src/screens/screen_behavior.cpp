#include "screens/screen_behavior.h"

#include "core/system_settings.h"
#include "core/threading.h"
#include "screens/login_state/velmor_connection.h"
#include "service/tracks/track_manager.h"

namespace velmor::screens {

VelmorConnection* owner_connection(const QObject* owner) {
    return owner ? qobject_cast<VelmorConnection*>(owner->property("velmor_connection").value<QObject*>()) : nullptr;
}

TrackManager* owner_track_manager(const QObject* owner) {
    return owner ? qobject_cast<TrackManager*>(owner->property("track_manager").value<QObject*>()) : nullptr;
}

ScreenBehavior::ScreenBehavior(QQuickItem* parent) : uix::FixedMDTabsBase(parent) {}

void ScreenBehavior::enter() {
    guarded([this] {
        handle_enter();
        emit on_enter();
    });
}

void ScreenBehavior::exit() {
    guarded([this] {
        handle_exit();
        emit on_exit();
    });
}

}  // namespace velmor::screens
