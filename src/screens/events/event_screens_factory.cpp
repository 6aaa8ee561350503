#include "screens/events/event_screens_factory.h"

#include "screens/app_main_frame.h"
#include "screens/events/event_screen.h"
#include "screens/events/events_screen.h"
#include "uix/qml_factory.h"

#include <QQmlEngine>

namespace velmor::screens {

namespace {

template <typename Screen>
Screen* event_screens_build(AppMainFrame& frame, QQuickItem* parent, const char* type) {
    return make_screen<Screen>(qmlEngine(&frame), type, parent, frame.screen_services());
}

}  // namespace

ScreenBehavior* make_events_screen(AppMainFrame& frame, QQuickItem* parent) {
    return event_screens_build<EventsScreen>(frame, parent, "EventsScreen");
}

ScreenBehavior* make_event_screen(AppMainFrame& frame, QQuickItem* parent) {
    return event_screens_build<EventScreen>(frame, parent, "EventScreen");
}

}  // namespace velmor::screens
