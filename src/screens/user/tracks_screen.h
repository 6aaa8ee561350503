#pragma once
// The Tracks tab: a track browser over the catalogue and, sliding up over it, a panel with one
// venue's track and the public events held there.

#include "screens/lists/event_list_view.h"
#include "screens/base/velmor_connection.h"
#include "screens/base/screen_behavior.h"
#include "screens/lists/list_owner.h"
#include "service/tracks/track_manager.h"
#include "uix/track/track_record.h"
#include "uix/track/tracks_browser.h"

#include <QPointer>
#include <optional>
#include <QtQml/qqmlregistration.h>

namespace velmor::screens {

class TracksScreen : public velmor::screens::ScreenBehavior {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velmor::screens::VelmorConnection* velmor_connection READ velmor_connection WRITE set_velmor_connection NOTIFY velmor_connectionChanged)
    Q_PROPERTY(velmor::TrackManager* track_manager READ track_manager WRITE set_track_manager NOTIFY track_managerChanged)
    // Every assignment is handled, also of the venue shown (selecting it again reads it again).
    Q_PROPERTY(QString venue_uri READ venue_uri WRITE set_venue_uri NOTIFY venue_uriChanged)
    // Never set by the screen: its event list is loaded only through the screen's reloads.
    Q_PROPERTY(QString events_uri MEMBER events_uri_ NOTIFY events_uriChanged)
    // True while the browser is shown (the panel below the screen).
    Q_PROPERTY(bool search_shown READ search_shown NOTIFY search_shownChanged)
    // The venue's track for the panel's row (null when none is known).
    Q_PROPERTY(velmor::uix::TrackRecord venue_track READ venue_track NOTIFY venue_trackChanged)
    Q_PROPERTY(QList<qreal> event_list_padding READ event_list_padding CONSTANT)
    // The parts, handed over by the look.
    Q_PROPERTY(velmor::uix::TracksBrowser* browser READ browser WRITE set_browser NOTIFY partsChanged)
    Q_PROPERTY(velmor::screens::EventListView* event_list READ event_list WRITE set_event_list NOTIFY partsChanged)

public:
    explicit TracksScreen(QQuickItem* parent = nullptr);

    VelmorConnection* velmor_connection() const { return velmor_connection_; }
    void set_velmor_connection(VelmorConnection* connection);
    TrackManager* track_manager() const { return track_manager_; }
    void set_track_manager(TrackManager* manager);
    QString venue_uri() const { return venue_uri_; }
    void set_venue_uri(const QString& uri);
    bool search_shown() const { return search_shown_; }
    uix::TrackRecord venue_track() const { return venue_track_; }
    // left, top, right, bottom
    static QList<qreal> event_list_padding();
    uix::TracksBrowser* browser() const { return browser_; }
    void set_browser(uix::TracksBrowser* browser);
    EventListView* event_list() const { return event_list_; }
    void set_event_list(EventListView* list);

    Q_INVOKABLE void show_search();
    // A touch on the panel.
    Q_INVOKABLE void hide_search();
    // The browser's search field took the focus; the browser's selection changed.
    void browser_searching();
    void browser_selection(const QStringList& ids);

signals:
    void velmor_connectionChanged();
    void track_managerChanged();
    void venue_uriChanged();
    void events_uriChanged();
    void search_shownChanged();
    void venue_trackChanged();
    void partsChanged();

private:
    void set_search_shown(bool shown);
    void show_track(TrackPtr track);
    void read_venue();

    QPointer<VelmorConnection> velmor_connection_;
    QPointer<TrackManager> track_manager_;
    QString venue_uri_;
    QString events_uri_;
    bool search_shown_ = true;
    bool venue_read_waiting_ = false;
    uix::TrackRecord venue_track_;
    // The tab's own title, kept while it shows a track's name (null before).
    std::optional<QString> tab_title_;
    QPointer<uix::TracksBrowser> browser_;
    QPointer<EventListView> event_list_;
    int read_generation_ = 0;
    // What the lists on this screen read from it while they wait for their collaborators.
    ListOwner* list_owner_ = new ListOwner(
        [this] {
            return ListLoan{.connection = velmor_connection_, .track_manager = track_manager_, .events_uri = events_uri_};
        },
        this);
};

}  // namespace velmor::screens
