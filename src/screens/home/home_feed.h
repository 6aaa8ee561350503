#pragma once
// The home feed: the scrolling list under the home screen's profile header. It shows the event
// devices streaming now, the user's tracks topped up with suggested tracks of the preferred
// region, and the user's events topped up with public events, each section closed by a "More"
// link. The home screen hands it the user's events and venues; it fetches the public events and
// the live streams itself. Rows are records of the toolkit's recycling list, each naming its row
// look ("viewclass") and carrying its height; the rows dispatch their choices on the feed list
// (their parent_manager), and UserHomeFeed passes them on.
//
// build_home_feed is the pure part: which entries the feed holds for given inputs.

#include "screens/base/velmor_connection.h"
#include "screens/lists/row_owner.h"
#include "service/api/types/records.h"
#include "service/tracks/track_manager.h"

#include <QPointer>
#include <QQuickItem>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velmor::screens {

// One entry of the feed. A "More" entry has type TYPE_MORE and, as category, its section's type.
struct HomeFeedData {
    static constexpr int TYPE_MORE = 1;
    static constexpr int TYPE_LIVE_EVENT = 2;
    static constexpr int TYPE_EVENT = 3;
    static constexpr int TYPE_TRACK = 4;
    static constexpr int TYPE_USER = 5;

    int type = 0;
    int category = 0;
    TrackPtr track;
    std::optional<VelmorEventDevice> eventdevice;
    std::optional<VelmorEvent> event;
};

// What the feed is built from. The lookups answer null for a track the catalogue lacks.
struct HomeFeedSources {
    std::vector<VelmorEventDevice> live;
    std::vector<VelmorVenue> venues;
    std::function<TrackPtr(const VelmorVenue&)> venue_track;
    // The ids of the preferred region (a copy: the catalogue refills its own list on every call).
    std::vector<std::string> region_track_ids;
    std::function<TrackPtr(const std::string&)> track_by_id;
    std::vector<VelmorEvent> events;
    std::vector<VelmorEvent> suggested_events;
    int max_preview_items = 5;
};

// The entries in feed order: the live devices and their "More"; the user's tracks (the first
// max_preview_items venues that have a track) and, when those are fewer than max_preview_items,
// every suggested track (the first max_preview_items region ids that have a track), then "More"
// when either gave a row (the suggested ones count also when they were not added); the user's
// events and, when fewer than max_preview_items, the first max_preview_items public events, then
// "More" likewise.
std::vector<HomeFeedData> build_home_feed(const HomeFeedSources& sources);

// The text of a "More" entry of a category ("More Tracks", ...); empty for an unknown one.
QString home_feed_more_text(int category);

class HomeFeedListView : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velmor::screens::VelmorConnection* velmor_connection READ velmor_connection WRITE set_velmor_connection NOTIFY velmor_connectionChanged)
    Q_PROPERTY(velmor::TrackManager* track_manager READ track_manager WRITE set_track_manager NOTIFY track_managerChanged)
    Q_PROPERTY(QVariant user READ user WRITE set_user NOTIFY userChanged)
    Q_PROPERTY(QString preferred_region READ preferred_region WRITE set_preferred_region NOTIFY preferred_regionChanged)
    Q_PROPERTY(int max_preview_items READ max_preview_items WRITE set_max_preview_items NOTIFY max_preview_itemsChanged)
    Q_PROPERTY(bool is_scrolling READ is_scrolling NOTIFY is_scrollingChanged)
    Q_PROPERTY(bool spinning READ spinning NOTIFY spinningChanged)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    // Padding inside the list: left, top, right, bottom.
    Q_PROPERTY(QList<qreal> padding READ padding CONSTANT)

public:
    static constexpr qreal LIVE_ROW_HEIGHT = 70;
    static constexpr qreal EVENT_ROW_HEIGHT = 90;
    static constexpr qreal TRACK_ROW_HEIGHT = 100;
    static constexpr qreal MORE_ROW_HEIGHT = 50;

    explicit HomeFeedListView(QQuickItem* parent = nullptr);

    VelmorConnection* velmor_connection() const { return velmor_connection_; }
    void set_velmor_connection(VelmorConnection* connection);
    TrackManager* track_manager() const { return track_manager_; }
    void set_track_manager(TrackManager* manager);
    QVariant user() const { return user_; }
    void set_user(const QVariant& user);
    // None: not given yet (the feed is not built until both lists are given, even empty).
    const std::optional<std::vector<VelmorEvent>>& event_list() const { return event_list_; }
    void set_event_list(std::optional<std::vector<VelmorEvent>> events);
    const std::optional<std::vector<VelmorVenue>>& venue_list() const { return venue_list_; }
    void set_venue_list(std::optional<std::vector<VelmorVenue>> venues);
    const std::vector<VelmorEvent>& suggested_event_list() const { return suggested_events_; }
    const std::vector<VelmorEventDevice>& live_eventdevices() const { return live_; }
    QString preferred_region() const { return preferred_region_; }
    void set_preferred_region(const QString& region);
    int max_preview_items() const { return max_preview_items_; }
    void set_max_preview_items(int count);
    bool is_scrolling() const { return is_scrolling_; }
    bool spinning() const { return spinning_; }
    QVariantList rows() const { return rows_; }
    const std::vector<HomeFeedData>& entries() const { return entries_; }
    QList<qreal> padding() const { return padding_; }
    // The sorted event-device ids of the last session list.
    QStringList session_ids() const { return session_ids_; }
    // What the feed's service rows ask of the list (the track rows reach the list itself).
    RowOwner* row_owner() const { return row_owner_; }

    // Empties the rows and builds the feed anew.
    Q_INVOKABLE void refresh_view();
    // Pull to reload: the feed is built again in place.
    Q_INVOKABLE void rebuild_in_place();
    // The look's scroll position: 1 at the top, 0 at the end.
    Q_INVOKABLE void set_scroll_position(qreal scroll_y);
    // The live stream's session list ("values": the streaming event-device ids).
    void telemetry_sessions(const Json& payload);
    Q_INVOKABLE void fetch_suggested_events();
    Q_INVOKABLE void fetch_livestreams();

signals:
    void velmor_connectionChanged();
    void track_managerChanged();
    void userChanged();
    void preferred_regionChanged();
    void max_preview_itemsChanged();
    void is_scrollingChanged();
    void spinningChanged();
    void rowsChanged();
    // The rows' choices.
    void on_event_selected(const QString& event_uri);
    void on_user_selected(const QString& user_uri);
    void on_eventdevice_selected(const velmor::screens::EventDeviceRow& eventdevice);
    void on_venue_selected(const QString& venue_uri);
    void on_track_selected(const QString& venue_uri);
    void on_more_tracks();
    void on_more_events();
    void on_more_live();

private:
    void build();
    QVariantMap row_of(const HomeFeedData& entry);
    void set_spinning(bool on);

    QPointer<VelmorConnection> velmor_connection_;
    QPointer<TrackManager> track_manager_;
    QVariant user_;
    std::optional<std::vector<VelmorEvent>> event_list_;
    std::optional<std::vector<VelmorVenue>> venue_list_;
    std::vector<VelmorEvent> suggested_events_;
    std::vector<VelmorEventDevice> live_;
    QString preferred_region_;
    int max_preview_items_ = 5;
    bool is_scrolling_ = false;
    bool spinning_ = true;
    bool built_ = false;
    QStringList session_ids_;
    QMetaObject::Connection live_connection_;
    QVariantList rows_;
    std::vector<HomeFeedData> entries_;
    QList<qreal> padding_;
    int suggested_generation_ = 0;
    int live_generation_ = 0;
    RowOwner* row_owner_ = nullptr;
};

// The feed as the home screen places it: its one list, with every input handed on and every
// choice passed on (a track row's on_track_selected as on_venue_selected).
class UserHomeFeed : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // Set by the look to its list; without a look the wrapper keeps a list of its own.
    Q_PROPERTY(velmor::screens::HomeFeedListView* list READ list WRITE set_list NOTIFY listChanged)

public:
    explicit UserHomeFeed(QQuickItem* parent = nullptr);

    HomeFeedListView* list() const { return list_; }
    void set_list(HomeFeedListView* list);

    void set_velmor_connection(VelmorConnection* connection);
    void set_track_manager(TrackManager* manager);
    void set_user(const QVariant& user);
    void set_event_list(std::optional<std::vector<VelmorEvent>> events);
    void set_venue_list(std::optional<std::vector<VelmorVenue>> venues);
    void set_max_preview_items(int count);
    void set_preferred_region(const QString& region);

signals:
    void listChanged();
    void on_event_selected(const QString& event_uri);
    void on_user_selected(const QString& user_uri);
    void on_eventdevice_selected(const velmor::screens::EventDeviceRow& eventdevice);
    void on_venue_selected(const QString& venue_uri);
    void on_more_tracks();
    void on_more_events();
    void on_more_live();
    void is_scrollingChanged();

private:
    void apply(HomeFeedListView* list);

    QPointer<HomeFeedListView> list_;
    QPointer<HomeFeedListView> own_list_;
    QPointer<VelmorConnection> velmor_connection_;
    QPointer<TrackManager> track_manager_;
    QVariant user_;
    std::optional<std::vector<VelmorEvent>> event_list_;
    std::optional<std::vector<VelmorVenue>> venue_list_;
    int max_preview_items_ = 5;
    QString preferred_region_;
};

}  // namespace velmor::screens
