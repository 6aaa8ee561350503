#pragma once
// The Events tab: three event lists behind three buttons. "live" lists the devices streaming
// now, grouped by event; "recent" the public events that started before the screen was built;
// "upcoming" the public events starting after that. The Live button lights while the live
// stream's session list names any streaming device (REST form only).
//
// The screen copies the connection and the track catalogue from its services (given by the
// root frame) by a 0.5 s poll started on every on_enter, hands them to the lists and listens to
// the current connection's live stream only: a new connection releases the listener on the old
// stream. The look (EventsScreen.qml) declares the three lists and hands them over through
// live_list, recent_list and upcoming_list; the screen sets their filters and passes their
// selection events on to the root frame.

#include "core/clock.h"
#include "core/json.h"
#include "core/property.h"
#include "screens/lists/event_list_view.h"
#include "screens/base/velmor_connection.h"
#include "screens/base/screen_behavior.h"
#include "screens/lists/list_owner.h"
#include "service/tracks/track_manager.h"

#include <QColor>
#include <QDateTime>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace velmor::screens {

// The service's public events collection (the REST base followed by "/api/v1/events"); empty
// before an application is registered.
QString public_events_uri();

class EventsScreen : public velmor::screens::ScreenBehavior {
    Q_OBJECT
    QML_ELEMENT
    // Hand-written setters: each is handed on to the lists.
    Q_PROPERTY(velmor::screens::VelmorConnection* velmor_connection READ velmor_connection WRITE set_velmor_connection NOTIFY velmor_connectionChanged)
    Q_PROPERTY(velmor::TrackManager* track_manager READ track_manager WRITE set_track_manager NOTIFY track_managerChanged)
    Q_PROPERTY(QString current_screen READ current_screen NOTIFY current_screenChanged)
    Q_PROPERTY(QString events_uri MEMBER events_uri_ NOTIFY events_uriChanged)
    Q_PROPERTY(QStringList live_eventdevices_list READ live_eventdevices_list NOTIFY live_eventdevices_listChanged)
    Q_PROPERTY(bool live READ live NOTIFY live_eventdevices_listChanged)
    // Set by the look.
    Q_PROPERTY(velmor::screens::LiveEventListView* live_list READ live_list WRITE set_live_list NOTIFY listsChanged)
    Q_PROPERTY(velmor::screens::EventListView* recent_list READ recent_list WRITE set_recent_list NOTIFY listsChanged)
    Q_PROPERTY(velmor::screens::EventListView* upcoming_list READ upcoming_list WRITE set_upcoming_list NOTIFY listsChanged)
    // The palette's colours of the three buttons.
    Q_PROPERTY(QColor happy_color READ happy_color CONSTANT)
    Q_PROPERTY(QColor accent_color READ accent_color CONSTANT)
    Q_PROPERTY(QColor dark_accent_color READ dark_accent_color CONSTANT)

public:
    static constexpr double STARTUP_POLL_INTERVAL = OwnerPoll::INTERVAL;

    explicit EventsScreen(QQuickItem* parent = nullptr);

    VelmorConnection* velmor_connection() const { return velmor_connection_; }
    void set_velmor_connection(VelmorConnection* connection);
    TrackManager* track_manager() const { return track_manager_; }
    void set_track_manager(TrackManager* tracks);
    QString current_screen() const { return current_screen_; }
    QString events_uri() const { return events_uri_; }
    QStringList live_eventdevices_list() const { return live_ids_; }
    bool live() const { return !live_ids_.isEmpty(); }
    // The moment the time filters of Recent and Upcoming were fixed (construction).
    QDateTime built_at() const { return built_at_; }
    bool startup_poll_active() const { return owner_poll_active(); }

    LiveEventListView* live_list() const { return live_list_; }
    void set_live_list(LiveEventListView* list);
    EventListView* recent_list() const { return recent_list_; }
    void set_recent_list(EventListView* list);
    EventListView* upcoming_list() const { return upcoming_list_; }
    void set_upcoming_list(EventListView* list);

    static QColor happy_color();
    static QColor accent_color();
    static QColor dark_accent_color();

    // "live", "recent" or "upcoming" shows that list; anything else is logged and ignored.
    Q_INVOKABLE void switch_to(const QString& events_type);
    // The live stream's session list ({"values": [event-device ids]}).
    void telemetry_sessions(const Json& payload);

signals:
    void velmor_connectionChanged();
    void track_managerChanged();
    void current_screenChanged();
    void events_uriChanged();
    void live_eventdevices_listChanged();
    void listsChanged();

protected:
    void handle_enter() override;

private:
    void start_poll();
    bool poll_owner();
    void setup_event_list(EventListView* list);
    void give_attributes(EventListView* list);

    QPointer<VelmorConnection> velmor_connection_;
    QPointer<TrackManager> track_manager_;
    QPointer<LiveEventListView> live_list_;
    QPointer<EventListView> recent_list_;
    QPointer<EventListView> upcoming_list_;
    QString current_screen_ = QStringLiteral("live");
    QString events_uri_;
    QStringList live_ids_;
    QDateTime built_at_;
    QMetaObject::Connection stream_connection_;
    // What the lists on this screen read from it while they wait for their collaborators.
    ListOwner* list_owner_ = new ListOwner(
        [this] {
            return ListLoan{.connection = velmor_connection_, .track_manager = track_manager_, .events_uri = events_uri_};
        },
        this);
};

}  // namespace velmor::screens
