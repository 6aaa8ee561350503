/*
 * Each maker pairs the new screen with a callback that passes the frame's string to it: an events
 * page name for switch_to, an event address for set_event_uri. The QPointer capture makes a call
 * after the screen's deletion do nothing.
 */
#include "screens/events/event_screens_factory.h"

#include "screens/events/event_screen.h"
#include "screens/events/events_screen.h"

namespace velmor::screens {

MadeScreen make_events_screen(const ScreenMaking& making) {
    auto* screen = make_screen<EventsScreen>(making.engine, "EventsScreen", making.parent, making.services);
    return {.screen = screen, .show = [screen = QPointer(screen)](const QString& type) {
                if (screen) screen->switch_to(type);
            }};
}

MadeScreen make_event_screen(const ScreenMaking& making) {
    auto* screen = make_screen<EventScreen>(making.engine, "EventScreen", making.parent, making.services);
    return {.screen = screen, .show = [screen = QPointer(screen)](const QString& uri) {
                if (screen) screen->set_event_uri(uri);
            }};
}

}  // namespace velmor::screens
