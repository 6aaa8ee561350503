/*
 * Merges live devices, tracks and events into one list of home feed rows, each section closed by a
 * "More" row. HomeFeedListView collects its inputs through setters and two network requests, and
 * build turns them into entries with build_home_feed and then into row maps with row_of. Nothing
 * is built until the connection, track manager, event list and venue list are all present, so
 * those may arrive in any order. Generation counters keep late replies from mixing with newer
 * ones. UserHomeFeed stores the same inputs and passes them on to whichever list it currently
 * wraps, re-emitting that list's signals.
 */
#include "screens/home/home_feed.h"

#include "core/log.h"
#include "core/threading.h"
#include "core/timeutil.h"
#include "core/utils.h"
#include "screens/lists/list_view_base.h"
#include "screens/lists/record_images.h"
#include "screens/lists/record_rows.h"
#include "screens/lists/record_fields.h"
#include "service/api/requests_events.h"
#include "service/live/livestream_transport.h"
#include "uix/track/track_record.h"

#include <algorithm>

namespace velmor::screens {

namespace {

// Negative counts become 0 here because build_home_feed casts the result to an unsigned type,
// where -1 would turn into a huge limit.
int home_feed_count(int max_preview_items) { return std::max(0, max_preview_items); }

HomeFeedData home_feed_more(int category) {
    HomeFeedData more;
    more.type = HomeFeedData::TYPE_MORE;
    more.category = category;
    return more;
}

// The same event or track shown twice reads as two: an entry the user's own rows already hold
// is left out of the suggested ones. Records without an address or id are never taken as one.
std::string home_feed_event_key(const VelmorEvent& event) {
    if (event.uri && !event.uri->empty()) return *event.uri;
    // The "#" keeps ids apart from addresses: id 12 gives "#12". An event with an address and one
    // with only an id therefore never match, and an id that is neither text nor number gives an
    // empty key.
    if (event.event_id.is_string() || event.event_id.is_number()) return "#" + id_text(event.event_id);
    return {};
}
std::string home_feed_track_key(const TrackPtr& track) {
    if (!track) return {};
    // The id wins over the address, so two tracks are compared by address only when they lack an
    // id. An empty result means the track cannot be matched by key.
    if (track->track_id && !track->track_id->empty()) return *track->track_id;
    if (track->URI && !track->URI->empty()) return *track->URI;
    return {};
}

QString home_feed_event_time(const std::optional<std::string>& time) {
    QString text;
    // text is assigned only once the formatting has returned, so a time that fails to format
    // leaves an empty string.
    guarded([&] { text = QString::fromStdString(format_iso8601_to_local_date(time)); }, "HomeFeedListView");
    return text;
}

}  // namespace

// Works from the given sources alone. max_preview_items limits each group, not the whole section:
// with a limit of 3, user tracks A and B and suggestions B, C and D, the section shows A, B, C, D
// and then "More". A section therefore holds at most twice the limit minus one, apart from live
// devices, which are all taken.
std::vector<HomeFeedData> build_home_feed(const HomeFeedSources& sources) {
    const std::size_t max_items = static_cast<std::size_t>(home_feed_count(sources.max_preview_items));
    std::vector<HomeFeedData> feed;

    // Live devices.
    for (const auto& record : sources.live) {
        HomeFeedData entry;
        entry.type = HomeFeedData::TYPE_LIVE_EVENT;
        entry.eventdevice = record;
        feed.push_back(std::move(entry));
    }
    if (!sources.live.empty()) feed.push_back(home_feed_more(HomeFeedData::TYPE_LIVE_EVENT));

    // Tracks: the user's, then the region's when the user's are fewer than a full section.
    std::vector<TrackPtr> user_tracks;
    for (const auto& venue : sources.venues) {
        // The limit counts tracks found, not venues looked at, so a venue without a track does not
        // use up a place. Checking before the lookup also ends the search as soon as the section
        // is full, and at once when the limit is 0.
        if (user_tracks.size() >= max_items) break;
        if (TrackPtr track = sources.venue_track ? sources.venue_track(venue) : nullptr) user_tracks.push_back(track);
    }
    std::vector<TrackPtr> suggested_tracks;
    // Gathered even when the user's tracks fill the section; whether they are shown is decided
    // below.
    for (const auto& id : sources.region_track_ids) {
        if (suggested_tracks.size() >= max_items) break;
        if (TrackPtr track = sources.track_by_id ? sources.track_by_id(id) : nullptr) suggested_tracks.push_back(track);
    }
    const auto add_track = [&feed](const TrackPtr& track) {
        HomeFeedData entry;
        entry.type = HomeFeedData::TYPE_TRACK;
        entry.track = track;
        feed.push_back(std::move(entry));
    };
    for (const auto& track : user_tracks) add_track(track);
    if (user_tracks.size() < max_items) {
        const auto shown = [&user_tracks](const TrackPtr& track) {
            const std::string key = home_feed_track_key(track);
            return std::any_of(user_tracks.begin(), user_tracks.end(), [&](const TrackPtr& own) {
                // The same object always matches, even without a key. Two different tracks that
                // both lack a key must not, or the first unidentified one would hide all the
                // others.
                return own == track || (!key.empty() && home_feed_track_key(own) == key);
            });
        };
        for (const auto& track : suggested_tracks)
            if (!shown(track)) add_track(track);
    }
    // This row never stands alone: suggestions are dropped only as repeats of a user track, so
    // with no user tracks every suggestion found is shown.
    if (!user_tracks.empty() || !suggested_tracks.empty()) feed.push_back(home_feed_more(HomeFeedData::TYPE_TRACK));

    // Events: the user's, then public ones.
    const std::size_t user_events = std::min(max_items, sources.events.size());
    const std::size_t suggested_events = std::min(max_items, sources.suggested_events.size());
    const auto add_event = [&feed](const VelmorEvent& event) {
        HomeFeedData entry;
        entry.type = HomeFeedData::TYPE_EVENT;
        entry.event = event;
        feed.push_back(std::move(entry));
    };
    for (std::size_t i = 0; i < user_events; ++i) add_event(sources.events[i]);
    // Here user_events is below the limit, which means all the user's events are shown and the
    // comparison covers every one of them. With a limit of 4, two own events and four suggestions
    // of which one is a repeat, five events appear.
    if (user_events < max_items) {
        const auto shown = [&](const VelmorEvent& event) {
            const std::string key = home_feed_event_key(event);
            // An event without a key is always shown, since nothing proves it is a repeat.
            if (key.empty()) return false;
            for (std::size_t i = 0; i < user_events; ++i)
                if (home_feed_event_key(sources.events[i]) == key) return true;
            return false;
        };
        for (std::size_t i = 0; i < suggested_events; ++i)
            if (!shown(sources.suggested_events[i])) add_event(sources.suggested_events[i]);
    }
    if (user_events + suggested_events > 0) feed.push_back(home_feed_more(HomeFeedData::TYPE_EVENT));
    return feed;
}

QString home_feed_more_text(int category) {
    switch (category) {
    case HomeFeedData::TYPE_LIVE_EVENT: return QStringLiteral("More Livestreams");
    case HomeFeedData::TYPE_TRACK: return QStringLiteral("More Tracks");
    case HomeFeedData::TYPE_EVENT: return QStringLiteral("More Events");
    case HomeFeedData::TYPE_USER: return QStringLiteral("More Racers");
    default: return {};
    }
}

// ---------------------------------------------------------------------------------------------
// HomeFeedListView

HomeFeedListView::HomeFeedListView(QQuickItem* parent) : QQuickItem(parent), row_owner_(new RowOwner(this)) {
    // Most rows name row_owner_ as their parent_manager, so their selections surface there and are
    // passed on as signals of this view.
    connect(row_owner_, &RowOwner::event_selected, this, &HomeFeedListView::on_event_selected);
    connect(row_owner_, &RowOwner::user_selected, this, &HomeFeedListView::on_user_selected);
    connect(row_owner_, &RowOwner::eventdevice_selected, this, &HomeFeedListView::on_eventdevice_selected);
    connect(row_owner_, &RowOwner::venue_selected, this, &HomeFeedListView::on_venue_selected);
    // The category is the one row_of put into the "More" row; -1, used there for other categories,
    // falls through to default.
    connect(row_owner_, &RowOwner::more_requested, this, [this](int category) {
        switch (category) {
        case HomeFeedData::TYPE_LIVE_EVENT: emit on_more_live(); break;
        case HomeFeedData::TYPE_TRACK: emit on_more_tracks(); break;
        case HomeFeedData::TYPE_EVENT: emit on_more_events(); break;
        default: break;
        }
    });
    if (is_mobile_platform()) padding_ = {10, 5, 10, 10};
    else padding_ = {15, 5, 15, 10};
    register_screens_row_classes();
}

void HomeFeedListView::set_velmor_connection(VelmorConnection* connection) {
    if (connection == velmor_connection_) return;
    // Only the current connection's stream is listened to: the old one's listener goes now, so
    // a stream outliving its login can never refill this feed.
    disconnect(live_connection_);
    // The pointer is stored before refresh_view because build reads it. With a null connection the
    // rows are cleared, build stops early and the feed stays empty.
    velmor_connection_ = connection;
    emit velmor_connectionChanged();
    refresh_view();
    if (!connection) return;
    if (VelmorLivestream* stream = connection->livestream()) {
        // The handle is kept so that the next change of connection can remove exactly this
        // listener.
        live_connection_ = connect(stream, &LivestreamEvents::on_list_telemetry_sessions, this,
                                   [this](const Json& payload) { telemetry_sessions(payload); });
    }
    // Both requests read max_preview_items_ as they start, so the count should be set before the
    // connection.
    fetch_suggested_events();
    fetch_livestreams();
}

void HomeFeedListView::set_track_manager(TrackManager* manager) {
    if (manager == track_manager_) return;
    // Track rows and the venue names on event rows are looked up through the manager, so a new one
    // calls for a full rebuild.
    track_manager_ = manager;
    emit track_managerChanged();
    refresh_view();
}

void HomeFeedListView::set_user(const QVariant& user) {
    user_ = user;
    emit userChanged();
}

void HomeFeedListView::set_event_list(std::optional<std::vector<VelmorEvent>> events) {
    // nullopt means not loaded yet and holds the build back; an empty vector is a loaded list
    // without events and lets it go ahead. The venue list works the same way.
    event_list_ = std::move(events);
    refresh_view();
}

void HomeFeedListView::set_venue_list(std::optional<std::vector<VelmorVenue>> venues) {
    venue_list_ = std::move(venues);
    refresh_view();
}

void HomeFeedListView::set_preferred_region(const QString& region) {
    // Stored without a rebuild; the next build filters by it.
    set_property(this, preferred_region_, region, &HomeFeedListView::preferred_regionChanged);
}

void HomeFeedListView::set_max_preview_items(int count) {
    // Stored without a rebuild or new request: the next fetch uses it as page size and the next
    // build as limit.
    set_property(this, max_preview_items_, count, &HomeFeedListView::max_preview_itemsChanged);
}

void HomeFeedListView::set_spinning(bool on) {
    set_property(this, spinning_, on, &HomeFeedListView::spinningChanged);
}

void HomeFeedListView::refresh_view() {
    // The rows are emptied and announced first, so old entries disappear even when build cannot
    // run yet for want of an input.
    rows_.clear();
    entries_.clear();
    emit rowsChanged();
    built_ = false;
    build();
}

void HomeFeedListView::rebuild_in_place() {
    // Unlike refresh_view this keeps the present rows until build replaces them, so a network
    // reply does not blank the feed. Without resetting built_, build would return at once.
    built_ = false;
    build();
}

void HomeFeedListView::set_scroll_position(qreal scroll_y) {
    // The flag is true below 0.9: a position of 0.5 sets it, 1.0 clears it.
    set_property(this, is_scrolling_, scroll_y < 0.9, &HomeFeedListView::is_scrollingChanged);
}

void HomeFeedListView::telemetry_sessions(const Json& payload) {
    QStringList ids;
    // A payload without a "values" array counts as no sessions, which triggers a fetch if there
    // were some before.
    if (payload.is_object() && payload.contains("values") && payload["values"].is_array()) {
        for (const auto& v : payload["values"]) ids << qid(v);
    }
    // Sorted so that order does not matter: b, a after a, b is the same set and causes no request.
    ids.sort();
    if (ids != session_ids_) fetch_livestreams();
    session_ids_ = ids;
}

void HomeFeedListView::fetch_suggested_events() {
    if (!velmor_connection_) return;
    // Only the stored events are cleared; the rows on screen stay until the next build.
    suggested_events_.clear();
    // build switches the spinner off, so after a successful reply it keeps turning while another
    // input is still missing.
    set_spinning(true);
    // Each call gets a new number and a reply counts only if its number is still current. After
    // two quick calls numbered 1 and 2, the reply to 1 is dropped even if it arrives last.
    const int generation = ++suggested_generation_;
    EventsListOptions options;
    options.per_page = max_preview_items_;
    options.public_events = true;
    // The reply can arrive after the view is destroyed; the QPointer then reads null and the
    // callbacks leave it alone.
    QPointer<HomeFeedListView> self(this);
    guarded([&] {
        make_events_get(velmor_connection_->token_holder(), options,
                        {.success_callback =
                             [self, generation](const VelmorPagedResponse<VelmorEvent>& page) {
                                 if (!self || generation != self->suggested_generation_) return;
                                 self->suggested_events_.insert(self->suggested_events_.end(), page.payload.begin(),
                                                                page.payload.end());
                                 self->rebuild_in_place();
                             },
                         .failure_callback =
                             [self, generation](const std::string& type, const Json& result, RequestData&) {
                                 log_warning("HomeFeedListView: Suggested events failure {} {}", type, result.dump());
                                 // No build follows a failure, so the spinner has to be stopped
                                 // here, but only by the latest request: an older failure must not
                                 // hide that a newer one is running.
                                 if (self && generation == self->suggested_generation_) self->set_spinning(false);
                             }});
    }, "HomeFeedListView");
}

void HomeFeedListView::fetch_livestreams() {
    if (!velmor_connection_) return;
    live_.clear();
    // A counter of its own, so refetching livestreams does not discard a pending reply with
    // suggested events.
    const int generation = ++live_generation_;
    ListOptions options;
    options.per_page = max_preview_items_;
    QPointer<HomeFeedListView> self(this);
    guarded([&] {
        make_livestreams_get(velmor_connection_->token_holder(), options,
                             {.success_callback =
                                  [self, generation](const VelmorPagedResponse<VelmorEventDevice>& page) {
                                      if (!self || generation != self->live_generation_) return;
                                      self->live_.insert(self->live_.end(), page.payload.begin(), page.payload.end());
                                      self->rebuild_in_place();
                                  },
                              .failure_callback =
                                  [](const std::string& type, const Json& result, RequestData&) {
                                      // live_ was emptied when the request started, so after a
                                      // failure the live rows last until the next build and are
                                      // then left out.
                                      log_warning("HomeFeedListView: livestreams failure {} {}", type, result.dump());
                                  }});
    }, "HomeFeedListView");
}

void HomeFeedListView::build() {
    // Each setter of a required input calls this again, so the build happens when the last one
    // arrives. built_ stops repeated work until refresh_view or rebuild_in_place resets it.
    if (built_ || !velmor_connection_ || !track_manager_ || !event_list_ || !venue_list_) return;
    HomeFeedSources sources;
    sources.live = live_;
    sources.venues = *venue_list_;
    // A plain pointer is enough for the lambdas, which are called only while build_home_feed runs
    // below.
    TrackManager* tracks = track_manager_;
    sources.venue_track = [tracks](const VelmorVenue& venue) {
        TrackPtr track;
        // A venue without an address is looked up with an empty string. If the lookup does not
        // complete, track stays null and build_home_feed skips the venue.
        guarded([&] { track = tracks->get_track_by_venue_uri(venue.uri.value_or("")); }, "HomeFeedListView");
        return track;
    };
    // Surrounding spaces are dropped, so " Europe " filters as "Europe"; a blank region is passed
    // as nullopt, not as an empty name.
    const QString region = preferred_region_.trimmed();
    sources.region_track_ids = tracks->filter_tracks_by_region(
        region.isEmpty() ? std::nullopt : std::optional<std::string>(region.toStdString()));
    sources.track_by_id = [tracks](const std::string& id) { return tracks->get_track_by_id(id); };
    sources.events = *event_list_;
    sources.suggested_events = suggested_events_;
    sources.max_preview_items = max_preview_items_;

    std::vector<HomeFeedData> entries = build_home_feed(sources);
    QVariantList rows;
    for (const auto& entry : entries) {
        QVariantMap row = row_of(entry);
        // An entry that gives no row is skipped here but stays in entries_, so the two lists share
        // indexes only while nothing is dropped.
        if (!row.isEmpty()) rows.append(row);
    }
    set_spinning(false);
    entries_ = std::move(entries);
    rows_ = std::move(rows);
    emit rowsChanged();
    // Set last: if an exception leaves the function earlier, the next call builds again.
    built_ = true;
}

// Turns an entry into the property map for its row, with "viewclass" naming the row type. An entry
// lacking the data its type needs breaks out of the switch and gives an empty map, which build
// drops.
QVariantMap HomeFeedListView::row_of(const HomeFeedData& entry) {
    const QVariant manager = QVariant::fromValue(row_owner_);
    switch (entry.type) {
    case HomeFeedData::TYPE_MORE: {
        // Only the categories with a matching signal in the constructor keep their number; others
        // are sent as -1, even if they have a text.
        const bool known = entry.category == HomeFeedData::TYPE_LIVE_EVENT || entry.category == HomeFeedData::TYPE_TRACK
                           || entry.category == HomeFeedData::TYPE_EVENT;
        return {{"viewclass", QStringLiteral("MoreSelectableItem")},
                {"parent_manager", manager},
                {"text", home_feed_more_text(entry.category)},
                {"category", known ? entry.category : -1},
                {"height", MORE_ROW_HEIGHT}};
    }
    case HomeFeedData::TYPE_LIVE_EVENT:
        if (!entry.eventdevice) break;
        return {{"viewclass", QStringLiteral("DeviceViewItem")},
                {"parent_manager", manager},
                {"avatar_url", device_avatar_url(qtext(entry.eventdevice->avatar_url))},
                {"eventdevice", QVariant::fromValue(EventDeviceRow(*entry.eventdevice))},
                {"editable", false},
                {"interactive", true},
                {"is_livestreaming", true},
                {"height", LIVE_ROW_HEIGHT}};
    case HomeFeedData::TYPE_EVENT: {
        if (!entry.event) break;
        const VelmorEvent& event = *entry.event;
        TrackPtr track;
        // Without a manager, a venue id or a matching track, track stays null and the row gets an
        // invalid variant and an empty venue name.
        if (track_manager_ && !event.venue_id.is_null()) track = track_manager_->get_track_by_id(id_text(event.venue_id));
        return {{"viewclass", QStringLiteral("EventViewItem")},
                {"parent_manager", manager},
                {"view_mode", QStringLiteral("DEFAULT")},
                {"event", QVariant::fromValue(EventRow(event))},
                {"editable", false},
                {"avatar_url", user_avatar_url(qtext(event.user_avatar_url))},
                {"title", qtext(event.title)},
                {"start_time", home_feed_event_time(event.start_time)},
                {"end_time", home_feed_event_time(event.end_time)},
                {"private", json_truthy(event.private_)},
                {"track", track ? QVariant::fromValue(uix::TrackRecord(track)) : QVariant()},
                {"venue_name", track ? QString::fromStdString(track->name).trimmed() : QString()},
                {"height", EVENT_ROW_HEIGHT}};
    }
    case HomeFeedData::TYPE_TRACK:
        if (!entry.track) break;
        // Track rows report to this view itself instead of row_owner_. The cast makes the variant
        // hold a plain QObject pointer.
        return {{"viewclass", QStringLiteral("SelectableTrackViewItem")},
                {"parent_manager", QVariant::fromValue(static_cast<QObject*>(this))},
                {"track", QVariant::fromValue(uix::TrackRecord(entry.track))},
                {"selectable", false},
                {"height", TRACK_ROW_HEIGHT}};
    default:
        log_warning("HomeFeedRecycleItem: Unknown item type for home screen");
        return {};
    }
    return {};
}

// ---------------------------------------------------------------------------------------------
// UserHomeFeed

UserHomeFeed::UserHomeFeed(QQuickItem* parent) : QQuickItem(parent) {
    // A list exists from the start, so inputs and signals work before the look supplies its own.
    own_list_ = new HomeFeedListView(this);
    apply(own_list_);
}

void UserHomeFeed::set_list(HomeFeedListView* list) {
    // Null is ignored, so the wrapper keeps the list it has.
    if (list == list_ || !list) return;
    // The new list takes over inputs and signals before the old one is removed.
    apply(list);
    // The wrapper's own list stands in only until the look gives one.
    if (own_list_ && own_list_ != list) {
        // Unparenting takes the old list out of the scene at once, while its deletion waits for
        // the event loop.
        own_list_->setParentItem(nullptr);
        own_list_->deleteLater();
        own_list_.clear();
    }
}

void UserHomeFeed::apply(HomeFeedListView* list) {
    // The old list must be cut off, or its selections would still be re-emitted here next to those
    // of the new one.
    if (list_) disconnect(list_, nullptr, this, nullptr);
    list_ = list;
    // The order matters. The count comes first because the connection's setter starts requests
    // that use it as page size. The connection comes last: until then a new list has none and
    // builds nothing, so its first build finds every other input in place.
    list->set_max_preview_items(max_preview_items_);
    list->set_preferred_region(preferred_region_);
    list->set_user(user_);
    list->set_track_manager(track_manager_);
    list->set_event_list(event_list_);
    list->set_venue_list(venue_list_);
    list->set_velmor_connection(velmor_connection_);
    connect(list, &HomeFeedListView::on_event_selected, this, &UserHomeFeed::on_event_selected);
    connect(list, &HomeFeedListView::on_user_selected, this, &UserHomeFeed::on_user_selected);
    connect(list, &HomeFeedListView::on_eventdevice_selected, this, &UserHomeFeed::on_eventdevice_selected);
    connect(list, &HomeFeedListView::on_venue_selected, this, &UserHomeFeed::on_venue_selected);
    // Selected tracks leave through the same signal as selected venues, so a receiver gets both in
    // on_venue_selected.
    connect(list, &HomeFeedListView::on_track_selected, this, &UserHomeFeed::on_venue_selected);
    connect(list, &HomeFeedListView::on_more_tracks, this, &UserHomeFeed::on_more_tracks);
    connect(list, &HomeFeedListView::on_more_events, this, &UserHomeFeed::on_more_events);
    connect(list, &HomeFeedListView::on_more_live, this, &UserHomeFeed::on_more_live);
    connect(list, &HomeFeedListView::is_scrollingChanged, this, &UserHomeFeed::is_scrollingChanged);
    emit listChanged();
}

void UserHomeFeed::set_velmor_connection(VelmorConnection* connection) {
    // Stored as well as forwarded, here and in the setters below, so that apply can give the value
    // to a list set later.
    velmor_connection_ = connection;
    if (list_) list_->set_velmor_connection(connection);
}

void UserHomeFeed::set_track_manager(TrackManager* manager) {
    track_manager_ = manager;
    if (list_) list_->set_track_manager(manager);
}

void UserHomeFeed::set_user(const QVariant& user) {
    user_ = user;
    if (list_) list_->set_user(user);
}

void UserHomeFeed::set_event_list(std::optional<std::vector<VelmorEvent>> events) {
    // Copied, not moved, because the argument is still needed for the list on the next line.
    event_list_ = events;
    if (list_) list_->set_event_list(std::move(events));
}

void UserHomeFeed::set_venue_list(std::optional<std::vector<VelmorVenue>> venues) {
    venue_list_ = venues;
    if (list_) list_->set_venue_list(std::move(venues));
}

void UserHomeFeed::set_max_preview_items(int count) {
    max_preview_items_ = count;
    if (list_) list_->set_max_preview_items(count);
}

void UserHomeFeed::set_preferred_region(const QString& region) {
    preferred_region_ = region;
    if (list_) list_->set_preferred_region(region);
}

}  // namespace velmor::screens
