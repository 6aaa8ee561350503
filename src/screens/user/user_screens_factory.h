#pragma once
// The makers of the user screen ("USER") and the tracks screen ("TRACKS") for the application's
// screen table: each with its look when there is a QML engine, given the frame's services, and
// the frame's request bound to the screen's setter (the user to show; the venue to show, or the
// track search).

#include "screens/base/screen_row.h"

namespace velmor::screens {

MadeScreen make_user_screen(const ScreenMaking& making);
MadeScreen make_tracks_screen(const ScreenMaking& making);

}  // namespace velmor::screens
