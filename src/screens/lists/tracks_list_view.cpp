/*
 * Loads two paged lists from the service. The setters, or the poll in request_attr_ev, supply what
 * a request needs; reload empties the list and load asks for a page. Each request takes a new
 * generation number, and an answer carrying an older one is dropped. The track list then looks up
 * a track for each venue and appends the rows once all lookups are in, while the user list keeps
 * the users received so far and builds its rows anew. _load_more continues from the stored next
 * address.
 */
#include "screens/lists/tracks_list_view.h"

#include "core/log.h"
#include "core/threading.h"
#include "screens/lists/record_images.h"
#include "screens/lists/record_rows.h"
#include "screens/base/screen_behavior.h"
#include "service/api/requests_members.h"
#include "uix/track/track_record.h"

#include <memory>

namespace velmor::screens {

namespace {

// The notice text is left empty here because its wording depends on is_user_account, which is set
// later.
ListViewSettings tracks_list_settings() {
    return {QStringLiteral("SelectableTrackViewItem"), 100, QString(), 5};
}

ListViewSettings user_list_settings() {
    return {QStringLiteral("UserViewItem"), 60, QStringLiteral("Not following anyone"), 5};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TracksListView

TracksListView::TracksListView(QQuickItem* parent) : ListViewBase(tracks_list_settings(), parent) {}

// Null and invalid values both become an invalid QVariant, meaning not yet known; anything else is
// reduced to a bool, so the notice has three cases.
void TracksListView::set_is_user_account(const QVariant& value) {
    const QVariant v = value.isValid() && !value.isNull() ? QVariant(value.toBool()) : QVariant();
    // Validity is compared as well as value, so that going from not yet known to false counts as a
    // change and sets the notice.
    if (v == is_user_account_ && v.isValid() == is_user_account_.isValid()) return;
    is_user_account_ = v;
    if (!v.isValid()) set_empty_notice({});
    else if (v.toBool()) set_empty_notice(QStringLiteral("As you participate in race events, your list of tracks will appear here"));
    else set_empty_notice(QStringLiteral("This racer has not participated at any race tracks"));
    emit is_user_accountChanged();
}

// The connection, the catalogue and the user may be set in any order: each setter calls reload,
// and load sends no request until all three are there.
void TracksListView::set_velmor_connection(VelmorConnection* connection) {
    if (connection == velmor_connection_) return;
    velmor_connection_ = connection;
    emit velmor_connectionChanged();
    reload();
}

void TracksListView::set_track_manager(TrackManager* manager) {
    if (manager == track_manager_) return;
    track_manager_ = manager;
    emit track_managerChanged();
    reload();
}

// There is no equality test as in the other setters, so setting the same user again fetches the
// list afresh.
void TracksListView::set_user(std::optional<VelmorUser> user) {
    user_ = std::move(user);
    reload();
}

// Borrows what is missing from the owner. The step returns false while anything is lacking and
// true once the list has all it needs, whether lent here or already set through the setters.
void TracksListView::request_attr_ev() {
    poll_.start(this, [this] {
        if (velmor_connection_ && track_manager_ && user_) return true;
        if (!owner_) return false;
        ListLoan lent = owner_->lent();
        auto* connection = lent.connection;
        auto* tracks = lent.track_manager;
        auto user = std::move(lent.user);
        if (!connection || !tracks || !user) return false;
        // The members are assigned directly, not through the setters, so that reload runs once
        // with all three in place and the change signals go out only after that state is complete.
        velmor_connection_ = connection;
        track_manager_ = tracks;
        user_ = std::move(user);
        emit velmor_connectionChanged();
        emit track_managerChanged();
        reload();
        return true;
    });
}

void TracksListView::reload() {
    if (!user_) return;
    set_loading(true);
    clear_rows();
    venues_.clear();
    next_page_uri_.reset();
    set_more_content_to_load(false);
    load(user_->venues_uri);
}

void TracksListView::_load_more() {
    if (next_page_uri_) load(next_page_uri_);
}

void TracksListView::load(const std::optional<std::string>& address) {
    if (!velmor_connection_ || !user_ || !track_manager_ || !address || address->empty()) return;
    set_loading(true);
    // The callbacks keep this number to tell whether they are still wanted. If _load_more asks
    // twice for the same page, as generations 4 and 5, the answer to 4 no longer matches and the
    // page is not added twice.
    const int generation = ++generation_;
    // The answer may come after the list is destroyed; the QPointer is then null and the callbacks
    // leave the list alone.
    QPointer<TracksListView> self(this);
    UnexpandedPageOptions options;
    options.per_page = PAGE_SIZE;
    make_venues_get(velmor_connection_->token_holder(), *address, options,
                    {.success_callback =
                         [self, generation](const VelmorPagedResponse<VelmorVenue>& page) {
                             if (self) self->page_arrived(page.payload, page.next_uri, generation);
                         },
                     .failure_callback =
                         [self, generation](const std::string& type, const Json& result, RequestData&) {
                             // Logged before the generation check, so a failure is recorded even
                             // when its request is out of date or the list is gone.
                             log_warning("TracksListView: Venues failure {} {}", type, result.dump());
                             if (!self || generation != self->generation_) return;
                             self->set_loading_error(true);
                             self->set_loading(false);
                             // on_loaded is emitted after a failure too, so whoever waits for the
                             // end of loading is not left waiting. The next address is kept, so a
                             // failed further page can be asked for again.
                             emit self->on_loaded();
                         }});
}

void TracksListView::page_arrived(const std::vector<VelmorVenue>& venues, const std::optional<std::string>& next,
                                  int generation) {
    if (generation != generation_) return;
    // Each venue's track, looked up without blocking; the rows go in once all are in, in the
    // venues' order.
    struct Pending {
        std::vector<VelmorVenue> venues;
        std::vector<TrackPtr> tracks;
        std::size_t left = 0;
    };
    // Shared by the lookup callbacks, which may outlive this call. Each writes to its venue's own
    // index: if three lookups end in the order 2, 0, 1, left falls from 3 to 0 and the rows still
    // come out as 0, 1, 2.
    auto pending = std::make_shared<Pending>();
    pending->venues = venues;
    pending->tracks.resize(venues.size());
    // The full count is set before the first lookup starts, so a callback that runs at once cannot
    // bring it to zero early.
    pending->left = venues.size();
    QPointer<TracksListView> self(this);
    auto finish = [self, pending, next, generation] {
        // Checked again because the list may have been destroyed or begun a newer load while the
        // lookups ran.
        if (!self || generation != self->generation_) return;
        QVariantList rows;
        for (std::size_t i = 0; i < pending->venues.size(); ++i) {
            // A venue without a track gets neither a row nor an entry in venues_, which keeps the
            // two in step: four venues with one track missing add three of each.
            if (!pending->tracks[i]) continue;
            rows.append(QVariantMap{
                {"parent_manager", QVariant::fromValue(static_cast<QObject*>(self.data()))},
                {"track", QVariant::fromValue(uix::TrackRecord(pending->tracks[i]))},
                {"selectable", false},
            });
            self->venues_.push_back(pending->venues[i]);
        }
        self->append_rows(rows);
        // An empty page ends the paging even if it names a next address. A page whose venues
        // merely lack tracks does not.
        self->next_page_uri_ = pending->venues.empty() ? std::nullopt : next;
        self->set_more_content_to_load(self->next_page_uri_.has_value());
        self->set_loading(false);
        self->update_notice();
        emit self->on_loaded();
    };
    // With no venues, no lookup would ever call finish, so it is called here. If the catalogue has
    // gone, the tracks stay null and the page adds no rows.
    if (venues.empty() || !track_manager_) {
        finish();
        return;
    }
    for (std::size_t i = 0; i < venues.size(); ++i) {
        // A venue without an address is looked up with an empty one, not skipped, because each
        // venue must bring the count down; otherwise finish would never run.
        track_manager_->fetch_track_by_venue_uri(venues[i].uri.value_or(""), [pending, i, finish](TrackPtr track) {
            pending->tracks[i] = std::move(track);
            if (--pending->left == 0) finish();
        });
    }
}

// ---------------------------------------------------------------------------------------------
// UserListView

UserListView::UserListView(QQuickItem* parent)
    : ListViewBase(user_list_settings(), parent), row_owner_(new RowOwner(this)) {
    // One signal is connected to the other, so a tap on a row leaves the list as on_user_selected.
    // The row owner is a child of the list and is deleted with it.
    connect(row_owner_, &RowOwner::user_selected, this, &UserListView::on_user_selected);
}

void UserListView::set_friendships_uri(const QString& uri) {
    if (uri == friendships_uri_) return;
    friendships_uri_ = uri;
    emit friendships_uriChanged();
    reload();
}

void UserListView::set_velmor_connection(VelmorConnection* connection) {
    if (connection == velmor_connection_) return;
    velmor_connection_ = connection;
    emit velmor_connectionChanged();
    reload();
}

// Works as in TracksListView, but needs only a connection and a non-empty friendships address;
// both are taken before the single reload.
void UserListView::request_attr_ev() {
    poll_.start(this, [this] {
        if (velmor_connection_ && !friendships_uri_.isEmpty()) return true;
        if (!owner_) return false;
        const ListLoan lent = owner_->lent();
        auto* connection = lent.connection;
        const QString& uri = lent.friendships_uri;
        if (!connection || uri.isEmpty()) return false;
        velmor_connection_ = connection;
        emit velmor_connectionChanged();
        friendships_uri_ = uri;
        emit friendships_uriChanged();
        reload();
        return true;
    });
}

void UserListView::reload() {
    if (is_loading()) return;
    if (friendships_uri_.isEmpty()) {
        set_loading(false);
        update_notice();
        return;
    }
    set_loading(true);
    users_.clear();
    clear_rows();
    next_page_uri_.reset();
    set_more_content_to_load(false);
    load(friendships_uri_.toStdString());
}

void UserListView::_load_more() {
    if (next_page_uri_) load(next_page_uri_);
}

void UserListView::load(const std::optional<std::string>& address) {
    if (!velmor_connection_ || friendships_uri_.isEmpty() || !address) {
        // reload has already switched loading on and returns early while it is on. If the address
        // is set before the connection, switching it off here lets the reload from
        // set_velmor_connection go through.
        set_loading(false);
        update_notice();
        return;
    }
    // _load_more comes here without passing through reload, so loading is switched on here too.
    set_loading(true);
    const int generation = ++generation_;
    QPointer<UserListView> self(this);
    PageOptions options;
    options.per_page = PAGE_SIZE;
    make_friendships_get(velmor_connection_->token_holder(), *address, options,
                         {.success_callback =
                              [self, generation](const VelmorPagedResponse<VelmorUser>& page) {
                                  if (!self || generation != self->generation_) return;
                                  self->set_loading(false);
                                  self->users_.insert(self->users_.end(), page.payload.begin(), page.payload.end());
                                  self->next_page_uri_ = page.next_uri;
                                  self->set_more_content_to_load(page.next_uri.has_value());
                                  self->rebuild_rows();
                              },
                          .failure_callback =
                              [self, generation](const std::string& type, const Json& result, RequestData&) {
                                  log_warning("UserListView: friendships failure {} {}", type, result.dump());
                                  if (!self || generation != self->generation_) return;
                                  self->set_loading_error(true);
                                  self->set_loading(false);
                              }});
}

// Builds rows for all users received so far, not just the latest page: after two pages of 15,
// set_rows gets 30 rows.
void UserListView::rebuild_rows() {
    QVariantList rows;
    for (const auto& user : users_) {
        rows.append(QVariantMap{
            {"parent_manager", QVariant::fromValue(row_owner_)},
            {"user", QVariant::fromValue(UserRow::of(user))},
        });
    }
    set_rows(rows);
    update_notice();
}

}  // namespace velmor::screens
