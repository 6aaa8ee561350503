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
    return make_screen<Screen>(qmlEngine(&frame), type, parent, frame.screen_services());
}

}  // namespace

ScreenBehavior* make_user_screen(AppMainFrame& frame, QQuickItem* parent) {
    return user_screens_create<UserScreen>(frame, parent, "UserScreen");
}

ScreenBehavior* make_tracks_screen(AppMainFrame& frame, QQuickItem* parent) {
    return user_screens_create<TracksScreen>(frame, parent, "TracksScreen");
}

}  // namespace velmor::screens
