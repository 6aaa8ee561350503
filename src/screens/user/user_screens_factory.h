#pragma once
// The makers of the user screen ("USER") and the tracks screen ("TRACKS") for the application's
// screen factory: each with its look when the frame has a QML engine.

#include <QQuickItem>

namespace velmor::screens {

class AppMainFrame;
class ScreenBehavior;

ScreenBehavior* make_user_screen(AppMainFrame& frame, QQuickItem* parent);
ScreenBehavior* make_tracks_screen(AppMainFrame& frame, QQuickItem* parent);

}  // namespace velmor::screens
