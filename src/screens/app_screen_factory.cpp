#include "screens/app_screen_factory.h"

#include "screens/dashboard/dashboard_shell.h"
#include "screens/events/event_screens_factory.h"
#include "screens/home/home_screen.h"
#include "screens/placeholder_screen.h"
#include "screens/user/user_screens_factory.h"

namespace velmor::screens {

namespace {

// The screens' events each of the frame's lists listens to.
constexpr unsigned kRecordChoices = EventSelected | VenueSelected | UserSelected;

// One row per key: its maker, where it goes, the frame's request it takes, the events the frame
// listens to and the tab's label when the screen has no title of its own; the class a
// placeholder stands in for.
struct AppRow {
    ScreenRow row;
    const char* class_name;
};

std::vector<AppRow> app_rows() {
    return {
        {{"HOME", ScreenPlace::HomeTab, ScreenRequest::SignedInUser,
          kRecordChoices | EventdeviceSelected | ViewEvents | ViewTracks | Logout, {}, make_home_screen},
         "HomeScreen"},
        {{"EVENTS", ScreenPlace::EventsPage, ScreenRequest::EventsType, kRecordChoices | EventdeviceSelected, {},
          make_events_screen},
         "EventsScreen"},
        {{"TRACKS", ScreenPlace::TracksPage, ScreenRequest::SelectedVenue, EventSelected | UserSelected, {},
          make_tracks_screen},
         "TracksScreen"},
        {{"EVENT", ScreenPlace::AddedTab, ScreenRequest::SelectedEvent, EventdeviceSelected | VenueSelected | UserSelected,
          QStringLiteral("Event"), make_event_screen},
         "EventScreen"},
        {{"USER", ScreenPlace::AddedTab, ScreenRequest::SelectedUser, kRecordChoices, QStringLiteral("Profile"),
          make_user_screen},
         "UserScreen"},
        {{"DASHBOARD", ScreenPlace::DashboardTab, ScreenRequest::SelectedEventdevice, EventSelected | EventdeviceUser,
          {}, make_dashboard_shell},
         "DashboardScreen"},
    };
}

// A placeholder for the screen of a row: named by the class it stands in for, and told of the
// frame's requests as the real screen would be.
MadeScreen make_placeholder(const ScreenMaking& making, ScreenRequest request, const QString& class_name) {
    auto* screen = make_screen<PlaceholderScreen>(making.engine, "PlaceholderScreen", making.parent, making.services);
    screen->set_screen_name(class_name);
    screen->setObjectName(class_name);
    screen->set_user_home_screen(making.home);
    const QPointer<PlaceholderScreen> held(screen);
    MadeScreen made{.screen = screen};
    made.show = [held, request](const QString& value) {
        if (!held) return;
        switch (request) {
        case ScreenRequest::SignedInUser:
        case ScreenRequest::SelectedUser: held->set_user_uri(value); break;
        case ScreenRequest::SelectedEvent: held->set_event_uri(value); break;
        case ScreenRequest::SelectedVenue: held->set_venue_uri(value); break;
        case ScreenRequest::EventsType: held->switch_to(value); break;
        case ScreenRequest::SelectedEventdevice: held->add_eventdevice(value); break;
        case ScreenRequest::None: break;
        }
    };
    made.show_default = [held] {
        if (held) held->show_search();
    };
    made.refresh = [held] {
        if (held) held->read_user_profile();
    };
    return made;
}

}  // namespace

std::vector<ScreenRow> app_screen_rows() {
    std::vector<ScreenRow> rows;
    for (AppRow& row : app_rows()) rows.push_back(std::move(row.row));
    return rows;
}

const ScreenRow* TableScreenFactory::row(const QString& key) const {
    for (const ScreenRow& row : rows_) {
        if (row.key == key && row.make) return &row;
    }
    return nullptr;
}

QStringList TableScreenFactory::keys() const {
    QStringList keys;
    for (const ScreenRow& row : rows_) {
        // A key listed twice is its first row (see row()).
        if (row.make && !keys.contains(row.key)) keys << row.key;
    }
    return keys;
}

AppScreenFactory::AppScreenFactory() : TableScreenFactory(app_screen_rows()) {}

namespace {

std::vector<ScreenRow> placeholder_rows() {
    std::vector<ScreenRow> rows;
    for (AppRow& app : app_rows()) {
        ScreenRow row = std::move(app.row);
        row.make = [request = row.request, name = QLatin1String(app.class_name)](const ScreenMaking& making) {
            return make_placeholder(making, request, name);
        };
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace

PlaceholderScreenFactory::PlaceholderScreenFactory() : TableScreenFactory(placeholder_rows()) {}

}  // namespace velmor::screens
