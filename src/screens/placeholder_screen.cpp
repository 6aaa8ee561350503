/*
 * Stands in for a real screen by turning each request into a line of state text for the look. The
 * address setters store the value first and rewrite the text only if set_property returns true.
 * The operations keep nothing and rewrite the text on each call, so the text tells only the latest
 * request.
 */
#include "screens/placeholder_screen.h"

#include "screens/home/home_screen.h"

namespace velmor::screens {

PlaceholderScreen::PlaceholderScreen(QQuickItem* parent) : ScreenBehavior(parent) {}

void PlaceholderScreen::set_state(const QString& text) {
    set_property(this, state_text_, text, &PlaceholderScreen::state_textChanged);
}

void PlaceholderScreen::set_user_home_screen(HomeScreen* home) {
    // The header only forward-declares HomeScreen; this conversion to the base pointer needs its
    // full definition, hence the include above.
    ScreenBehavior* screen = home;
    set_property(this, user_home_screen_, screen, &PlaceholderScreen::user_home_screenChanged);
}

void PlaceholderScreen::set_user_uri(const QString& uri) {
    if (!set_property(this, user_uri_, uri, &PlaceholderScreen::user_uriChanged)) return;
    set_state(QStringLiteral("Asked for user %1").arg(uri));
}

void PlaceholderScreen::set_event_uri(const QString& uri) {
    if (!set_property(this, event_uri_, uri, &PlaceholderScreen::event_uriChanged)) return;
    set_state(QStringLiteral("Asked for event %1").arg(uri));
}

void PlaceholderScreen::set_venue_uri(const QString& uri) {
    if (!set_property(this, venue_uri_, uri, &PlaceholderScreen::venue_uriChanged)) return;
    set_state(QStringLiteral("Asked for venue %1").arg(uri));
}

void PlaceholderScreen::switch_to(const QString& events_type) {
    set_state(QStringLiteral("Asked for the %1 events").arg(events_type));
}

void PlaceholderScreen::show_search() { set_state(QStringLiteral("Asked for the track search")); }

// Does nothing, so the state text keeps the previous request.
void PlaceholderScreen::read_user_profile() {}

void PlaceholderScreen::add_eventdevice(const QString& eventdevice_uri) {
    set_state(QStringLiteral("Asked for event device %1").arg(eventdevice_uri));
}

}  // namespace velmor::screens
