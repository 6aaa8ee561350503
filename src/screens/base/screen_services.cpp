/*
 * Stores the shell's collaborators and hands each one's change signal to set_property, so screens
 * that follow the services learn of a replacement; the QPointer members also turn null, without a
 * signal, when their object is destroyed.
 */
#include "screens/base/screen_services.h"

#include "core/property.h"
#include "screens/base/velmor_connection.h"
#include "service/live/velmor_livestream.h"
#include "service/tracks/track_manager.h"

namespace velmor::screens {

void ScreenServices::set_connection(VelmorConnection* connection) {
    set_property(this, connection_, connection, &ScreenServices::connectionChanged);
}

void ScreenServices::set_track_manager(TrackManager* manager) {
    set_property(this, track_manager_, manager, &ScreenServices::track_managerChanged);
}

void ScreenServices::set_velmor(std::shared_ptr<VelmorAPI> velmor) {
    set_property(this, velmor_, std::move(velmor), &ScreenServices::velmorChanged);
}

void ScreenServices::set_livestream(VelmorLivestream* livestream) {
    set_property(this, livestream_, livestream, &ScreenServices::livestreamChanged);
}

}  // namespace velmor::screens
