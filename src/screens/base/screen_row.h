#pragma once
// One row per screen key of the root frame: how the screen is made, where the frame places it,
// what the frame asks it to show and which of its events the frame listens to. The frame reads
// nothing else about a screen; a key is added by adding its row (app_screen_factory.cpp).
//
// A maker is handed a ScreenMaking (the engine, the parent, the services and the shared objects)
// and answers a MadeScreen: the screen, and the typed operations through which the frame's
// requests reach it, bound to the screen's own setters.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QQmlEngine;
class QQuickItem;

namespace velmor {
class PresetManager;
class SystemSettings;
}  // namespace velmor

namespace velmor::gauges {
struct MapTileSource;
}

namespace velmor::screens {

class HomeScreen;
class ScreenBehavior;
class ScreenServices;

// What a maker is handed.
struct ScreenMaking {
    QQmlEngine* engine = nullptr;  // null: the bare type
    QQuickItem* parent = nullptr;
    ScreenServices* services = nullptr;
    SystemSettings* settings = nullptr;
    PresetManager* preset_manager = nullptr;
    std::shared_ptr<const gauges::MapTileSource> tile_source;
    HomeScreen* home = nullptr;  // the signed-in user's home, once built
};

// What a maker answers: the screen and the frame's requests, each empty where the screen takes
// none.
struct MadeScreen {
    ScreenBehavior* screen = nullptr;
    // The record of the row's request: an address, or the events page ("live", "recent",
    // "upcoming"); called with the opening argument and every later choice.
    std::function<void(const QString&)> show;
    // Opened without an argument (the tracks screen's search).
    std::function<void()> show_default;
    // The signed-in user read again (the home screen, every 5 s while shown).
    std::function<void()> refresh;
};

// Where the frame puts a screen.
enum class ScreenPlace {
    HomeTab,       // the first fixed tab, built at the start
    EventsPage,    // fills the fixed Events page
    TracksPage,    // fills the fixed Tracks page
    AddedTab,      // a tab added on demand
    DashboardTab,  // inside the dashboard's container, built on the container's first entry
};

// What the frame hands the screen's `show`, and the opening argument that carries it.
enum class ScreenRequest {
    None,
    SignedInUser,         // the frame's user_uri
    SelectedEvent,        // _selected_event_uri ("event_uri")
    SelectedUser,         // _selected_user_uri ("user_uri")
    SelectedVenue,        // _selected_venue_uri ("venue_uri"; none: show_default)
    EventsType,           // _view_events_type ("events_type")
    SelectedEventdevice,  // _selected_eventdevice_uri ("eventdevice_uri")
};

// The screen's events the frame listens to.
enum ScreenEvent : unsigned {
    EventSelected = 1u << 0,        // on_event_selected -> _event_selected
    VenueSelected = 1u << 1,        // on_venue_selected -> _venue_selected
    UserSelected = 1u << 2,         // on_user_selected -> _user_selected
    EventdeviceSelected = 1u << 3,  // on_eventdevice_selected (a record) -> _eventdevice_selected
    EventdeviceUser = 1u << 4,      // on_eventdevice_selected (a user's address) -> _user_selected
    ViewEvents = 1u << 5,           // on_view_events -> _view_events
    ViewTracks = 1u << 6,           // on_view_tracks -> _view_tracks
    Logout = 1u << 7,               // on_logout -> _logout
};

struct ScreenRow {
    QString key;
    ScreenPlace place = ScreenPlace::AddedTab;
    ScreenRequest request = ScreenRequest::None;
    unsigned events = 0;
    QString title;  // the tab's label when the screen has no title of its own
    std::function<MadeScreen(const ScreenMaking&)> make;
};

// The table of the screens behind the root frame's keys.
class ScreenFactory {
public:
    virtual ~ScreenFactory() = default;
    // The row of key, or null for a key the frame does not show.
    virtual const ScreenRow* row(const QString& key) const = 0;
    // The keys in the table's order, which is also the order of the added tabs in the bar.
    virtual QStringList keys() const = 0;
};

}  // namespace velmor::screens
