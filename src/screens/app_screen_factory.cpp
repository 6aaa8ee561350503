#include "screens/app_screen_factory.h"

#include "screens/app_main_frame.h"
#include "screens/dashboard/dashboard_shell.h"
#include "screens/events/event_screens_factory.h"
#include "screens/home/home_screen.h"
#include "screens/user/user_screens_factory.h"

namespace velmor::screens {

namespace {

using ScreenMaker = ScreenBehavior* (*)(AppMainFrame& frame, QQuickItem* parent);

struct ScreenRow {
    const char* key;
    ScreenMaker make;
};

// One row per built screen: its key and the function that builds it.
constexpr ScreenRow kBuiltScreens[] = {
    {"HOME", make_home_screen},
    {"USER", make_user_screen},
    {"TRACKS", make_tracks_screen},
    {"EVENTS", make_events_screen},
    {"EVENT", make_event_screen},
    {"DASHBOARD", make_dashboard_shell},
};

}  // namespace

ScreenBehavior* AppScreenFactory::create(const QString& key, AppMainFrame& frame, QQuickItem* parent) {
    for (const ScreenRow& row : kBuiltScreens) {
        if (row.make && key == QLatin1String(row.key)) return row.make(frame, parent);
    }
    return placeholders_.create(key, frame, parent);
}

}  // namespace velmor::screens
