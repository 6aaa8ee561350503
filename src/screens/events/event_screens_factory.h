#pragma once
// The makers of the Events tab's screen and of the event screen for the application's screen
// factory: each builds the screen with its look when the frame has a QML engine (else the bare
// type), given the frame's services.

#include <QQuickItem>

namespace velmor::screens {

class AppMainFrame;
class ScreenBehavior;

ScreenBehavior* make_events_screen(AppMainFrame& frame, QQuickItem* parent);
ScreenBehavior* make_event_screen(AppMainFrame& frame, QQuickItem* parent);

}  // namespace velmor::screens
