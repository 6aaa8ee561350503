/*
 * Builds a user or a tracks screen through make_screen and returns it with closures that pass a
 * later request on to the screen's own setter. The closures hold the screen by QPointer, so a
 * request that comes after the screen was destroyed does nothing.
 */
#include "screens/user/user_screens_factory.h"

#include "screens/user/tracks_screen.h"
#include "screens/user/user_screen.h"

namespace velmor::screens {

MadeScreen make_user_screen(const ScreenMaking& making) {
    auto* screen = make_screen<UserScreen>(making.engine, "UserScreen", making.parent, making.services);
    // The follow state is read from the home screen's follow list.
    screen->set_user_home_screen(making.home);
    return {.screen = screen, .show = [screen = QPointer(screen)](const QString& uri) {
                if (screen) screen->set_user_uri(uri);
            }};
}

MadeScreen make_tracks_screen(const ScreenMaking& making) {
    auto* screen = make_screen<TracksScreen>(making.engine, "TracksScreen", making.parent, making.services);
    // Made once and copied into both closures below, which may outlive the screen.
    const QPointer<TracksScreen> held(screen);
    return {.screen = screen,
            .show = [held](const QString& uri) {
                if (held) held->set_venue_uri(uri);
            },
            .show_default = [held] {
                if (held) held->show_search();
            }};
}

}  // namespace velmor::screens
