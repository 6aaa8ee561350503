/*
 * Runs three event lists from one connection and one track catalogue. Entering the screen starts a
 * poll that copies both from the services, and their setters pass them to whichever lists the look
 * has handed over; a list handed over later gets the stored values in its own setter, so either
 * order works. Session messages from the connection's live stream then refresh the live list and
 * keep the streaming ids, while the other two lists split the public events at the construction
 * time.
 */
#include "screens/events/events_screen.h"

#include "core/color_scheme.h"
#include "core/log.h"
#include "core/threading.h"
#include "screens/lists/record_fields.h"
#include "screens/base/screen_behavior.h"
#include "service/api/builders.h"
#include "service/api/registration.h"
#include "uix/color/qt_color.h"

#include <algorithm>

namespace velmor::screens {

namespace {

// Anything but an object with a "values" array gives an empty list, which telemetry_sessions
// handles like a message saying that nothing is streaming.
QStringList events_screen_session_ids(const Json& payload) {
    QStringList ids;
    if (payload.is_object() && payload.contains("values") && payload["values"].is_array()) {
        for (const auto& v : payload["values"]) ids << qid(v);
    }
    return ids;
}

}  // namespace

// The result stays empty while no application is registered, so poll_owner asks again as long as
// the stored address is empty.
QString public_events_uri() {
    if (!VELMOR_APP()) return {};
    QString uri;
    guarded([&] { uri = QString::fromStdString(service_url("/api/v1/events")); }, "EventsScreen");
    return uri;
}

EventsScreen::EventsScreen(QQuickItem* parent)
    : ScreenBehavior(parent), events_uri_(public_events_uri()),
      built_at_(QDateTime::currentDateTimeUtc()) {}

QColor EventsScreen::happy_color() { return uix::to_qcolor(ColorScheme::get_happy()); }
QColor EventsScreen::accent_color() { return uix::to_qcolor(ColorScheme::get_accent()); }
QColor EventsScreen::dark_accent_color() { return uix::to_qcolor(ColorScheme::get_dark_accent()); }

void EventsScreen::handle_enter() { start_poll(); }

void EventsScreen::start_poll() {
    owner_ready([this] { return poll_owner(); });
}

// Nothing is copied until the services offer both objects; until then the result is false.
bool EventsScreen::poll_owner() {
    if (velmor_connection_ && track_manager_) return true;
    if (!services()) return false;
    auto* connection = services()->connection();
    auto* tracks = services()->track_manager();
    if (!connection || !tracks) return false;
    if (events_uri_.isEmpty()) {
        events_uri_ = public_events_uri();
        emit events_uriChanged();
    }
    // The catalogue goes first because set_velmor_connection can reload the lists, which then
    // already have their tracks.
    set_track_manager(tracks);
    set_velmor_connection(connection);
    return true;
}

void EventsScreen::set_track_manager(TrackManager* tracks) {
    if (!set_property(this, track_manager_, tracks, &EventsScreen::track_managerChanged)) return;
    if (live_list_) live_list_->set_track_manager(tracks);
    for (EventListView* list : {recent_list_.data(), upcoming_list_.data()}) {
        if (list) list->set_track_manager(tracks);
    }
}

void EventsScreen::set_velmor_connection(VelmorConnection* connection) {
    if (connection == velmor_connection_) return;
    // Only the current connection's stream drives the Live list.
    disconnect(stream_connection_);
    // Stored before the lists are served, since give_attributes reads the member and not the
    // argument.
    velmor_connection_ = connection;
    if (live_list_) live_list_->set_velmor_connection(connection);
    for (EventListView* list : {recent_list_.data(), upcoming_list_.data()}) give_attributes(list);
    if (connection && connection->livestream()) {
        // With the screen as context object, Qt drops this connection when the screen is
        // destroyed.
        stream_connection_ = connect(connection->livestream(), &LivestreamEvents::on_list_telemetry_sessions, this,
                                     [this](const Json& payload) {
                                         guarded([&] { telemetry_sessions(payload); }, "EventsScreen");
                                     });
    }
    emit velmor_connectionChanged();
    // With the GraphQL backend the live list is refreshed at once instead of at the first session
    // message.
    if (connection && use_graphql_backend() && live_list_) live_list_->refresh_livestreams(true, true);
}

void EventsScreen::give_attributes(EventListView* list) {
    if (!list) return;
    list->set_velmor_connection(velmor_connection_);
    // A list that has loaded before reloads for the new connection; one still waiting for its
    // address loads once its poll has copied it.
    if (velmor_connection_ && !list->events_uri().isEmpty()) list->reload();
}

// With GraphQL a message only triggers a refresh and live_ids_ stays untouched. Otherwise the ids
// are compared twice, sorted for the refresh and in order for the property. With live_ids_ [a, b],
// a message [b, a] causes no refresh but is stored and announced; [a, c] does both. An empty
// message refreshes every time, even after another empty one, with false as second argument.
void EventsScreen::telemetry_sessions(const Json& payload) {
    if (use_graphql_backend()) {
        if (live_list_) live_list_->refresh_livestreams(true, true);
        return;
    }
    QStringList ids = events_screen_session_ids(payload);
    QStringList sorted_new = ids;
    QStringList sorted_old = live_ids_;
    std::sort(sorted_new.begin(), sorted_new.end());
    std::sort(sorted_old.begin(), sorted_old.end());
    if (live_list_ && (sorted_new != sorted_old || ids.isEmpty())) live_list_->refresh_livestreams(true, !ids.isEmpty());
    if (ids != live_ids_) {
        // Stored before the signal, so a handler reading live or live_eventdevices_list gets the
        // new state.
        live_ids_ = ids;
        emit live_eventdevices_listChanged();
    }
}

void EventsScreen::switch_to(const QString& events_type) {
    if (events_type != QLatin1String("live") && events_type != QLatin1String("recent") &&
        events_type != QLatin1String("upcoming")) {
        log_warning("EventsScreen: unknown events type {}", events_type);
        return;
    }
    // Choosing the page already shown ends here, so its list is not asked again.
    if (!set_property(this, current_screen_, events_type, &EventsScreen::current_screenChanged)) return;
    // "live" maps to null: that list gets its refreshes from the connection and its stream.
    EventListView* list = events_type == QLatin1String("recent")     ? recent_list_.data()
                          : events_type == QLatin1String("upcoming") ? upcoming_list_.data()
                                                                     : nullptr;
    if (list) list->request_attr_ev();
}

void EventsScreen::set_live_list(LiveEventListView* list) {
    // Handing over the same list again must stop here, or its signals would be connected twice and
    // each selection passed on twice.
    if (list == live_list_) return;
    live_list_ = list;
    if (list) {
        list->set_velmor_connection(velmor_connection_);
        list->set_track_manager(track_manager_);
        connect(list, &LiveEventListView::on_event_selected, this, &ScreenBehavior::on_event_selected);
        connect(list, &LiveEventListView::on_eventdevice_selected, this,
                [this](const EventDeviceRow& record) { emit on_eventdevice_selected(QVariant::fromValue(record)); });
        connect(list, &LiveEventListView::on_user_selected, this, &ScreenBehavior::on_user_selected);
    }
    emit listsChanged();
}

// The connection and catalogue may still be null here; the setters supply them once the poll
// succeeds, and list_owner_ lets the list read them meanwhile.
void EventsScreen::setup_event_list(EventListView* list) {
    list->set_is_user_events(false);
    list->set_is_public_events(true);
    list->set_owner(list_owner_);
    list->set_velmor_connection(velmor_connection_);
    list->set_track_manager(track_manager_);
    // The selection is passed on with the event's address alone.
    connect(list, &EventListView::on_event_selected, this, [this](const QString& uri, bool) { emit on_event_selected(uri); });
    connect(list, &EventListView::on_venue_selected, this, &ScreenBehavior::on_venue_selected);
    connect(list, &EventListView::on_user_selected, this, &ScreenBehavior::on_user_selected);
}

void EventsScreen::set_recent_list(EventListView* list) {
    if (list == recent_list_) return;
    recent_list_ = list;
    if (list) {
        setup_event_list(list);
        list->set_time_filter(QStringLiteral("PAST"));
        // Both lists use the same fixed instant, so the boundary between past and upcoming events
        // does not move while the screen lives.
        list->set_filter_to_date(built_at_);
    }
    emit listsChanged();
}

void EventsScreen::set_upcoming_list(EventListView* list) {
    if (list == upcoming_list_) return;
    upcoming_list_ = list;
    if (list) {
        setup_event_list(list);
        list->set_time_filter(QStringLiteral("UPCOMING"));
        list->set_filter_from_date(built_at_);
    }
    emit listsChanged();
}

}  // namespace velmor::screens
