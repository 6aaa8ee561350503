/*
 * Maps a screen key to a placeholder's name and tab title, then builds the placeholder with the
 * frame's QML engine and screen services. Name and title are set after construction, so the screen
 * exists before it knows what it stands for.
 */
#include "screens/seams/screen_factory.h"

#include "screens/app_main_frame.h"
#include "screens/placeholder_screen.h"
#include "uix/qml_factory.h"

#include <QQmlEngine>

namespace velmor::screens {

namespace {

// The class each key stands for, and the tab title of those shown as tabs.
struct PlaceholderInfo {
    const char* screen_name;
    const char* title;
};

// Matching is exact and case-sensitive: "EVENT" gives EventScreen titled "Event", while "event"
// falls through to the empty entry.
PlaceholderInfo info_for(const QString& key) {
    if (key == QLatin1String("HOME")) return {"HomeScreen", ""};
    if (key == QLatin1String("EVENTS")) return {"EventsScreen", ""};
    if (key == QLatin1String("TRACKS")) return {"TracksScreen", ""};
    if (key == QLatin1String("EVENT")) return {"EventScreen", "Event"};
    if (key == QLatin1String("USER")) return {"UserScreen", "Profile"};
    if (key == QLatin1String("DASHBOARD")) return {"DashboardScreen", ""};
    return {"", ""};
}

}  // namespace

ScreenBehavior* PlaceholderScreenFactory::create(const QString& key, AppMainFrame& frame, QQuickItem* parent) {
    const PlaceholderInfo info = info_for(key);
    // An empty name marks an unknown key, so nothing is built for it.
    if (!*info.screen_name) return nullptr;
    PlaceholderScreen* screen = make_screen<PlaceholderScreen>(qmlEngine(&frame), "PlaceholderScreen", parent, frame.screen_services());
    screen->set_screen_name(QLatin1String(info.screen_name));
    screen->setObjectName(QLatin1String(info.screen_name));
    // Without a title, as for "HOME", the screen keeps the title it was built with.
    if (*info.title) screen->set_title(QLatin1String(info.title));
    return screen;
}

}  // namespace velmor::screens
