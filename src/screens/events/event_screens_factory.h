#pragma once
// The makers of the Events tab's screen ("EVENTS") and of the event screen ("EVENT") for the
// application's screen table: each builds the screen with its look when there is a QML engine
// (else the bare type), given the frame's services, and binds the frame's request to the
// screen's setter (the events page to show; the event to show).

#include "screens/base/screen_row.h"

namespace velmor::screens {

MadeScreen make_events_screen(const ScreenMaking& making);
MadeScreen make_event_screen(const ScreenMaking& making);

}  // namespace velmor::screens
