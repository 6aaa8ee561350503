#include "screens/user/user_screens_factory.h"

#include "screens/app_main_frame.h"
#include "screens/user/tracks_screen.h"
#include "screens/user/user_screen.h"
#include "uix/qml_factory.h"

#include <QQmlEngine>

namespace velmor::screens {

namespace {

template <typename Screen>
Screen* user_screens_create(AppMainFrame& frame, QQuickItem* parent, const char* type) {
    Screen* screen = uix::make_with_look<Screen>(qmlEngine(&frame), QStringLiteral("Velmor.Screens"), QLatin1String(type), parent);
    screen->setParent(parent);
    screen->setObjectName(QLatin1String(type));
    return screen;
}

}  // namespace

ScreenBehavior* make_user_screen(AppMainFrame& frame, QQuickItem* parent) {
    auto* screen = user_screens_create<UserScreen>(frame, parent, "UserScreen");
    // The screen copies the connection and the catalogue from the frame once they are there.
    screen->set_main_screen_reference(frame.screen_owner());
    return screen;
}

ScreenBehavior* make_tracks_screen(AppMainFrame& frame, QQuickItem* parent) {
    return user_screens_create<TracksScreen>(frame, parent, "TracksScreen");
}

}  // namespace velmor::screens
