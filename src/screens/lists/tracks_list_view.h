/*
 * Declares two lists that share a pattern: each holds its inputs, the records received, the next
 * page's address and a generation counter. Inputs come through the setters or are borrowed from a
 * ListOwner by request_attr_ev, and a reload follows either way. The base class reaches the lists
 * through the _reload, _load_more and records_empty overrides. The lists differ in their rows:
 * track rows name the list itself as parent_manager, user rows name a RowOwner.
 */
#pragma once
// Two small paged lists: TracksListView, the venues a user has raced at, as track rows (a venue
// the catalogue lacks is fetched in the background, and the rows keep the venues' order);
// UserListView, the users a user follows.

#include "core/property.h"
#include "screens/lists/record_fields.h"
#include "screens/lists/list_view_base.h"
#include "screens/lists/row_owner.h"
#include "screens/base/owner_poll.h"
#include "screens/lists/list_owner.h"
#include "screens/base/velmor_connection.h"
#include "service/tracks/track_manager.h"

#include <QPointer>
#include <optional>

namespace velmor::screens {

// Needs a connection, a track catalogue and a user before it can load; the address it starts from
// is the user's venues_uri. A venue counts as a record only once its track has been found.
class TracksListView : public velmor::screens::ListViewBase {
    Q_OBJECT
    QML_ELEMENT
    // null until the owner says; chooses the empty notice.
    Q_PROPERTY(QVariant is_user_account READ is_user_account WRITE set_is_user_account NOTIFY is_user_accountChanged)
    Q_PROPERTY(velmor::screens::VelmorConnection* velmor_connection READ velmor_connection WRITE set_velmor_connection NOTIFY velmor_connectionChanged)
    Q_PROPERTY(velmor::TrackManager* track_manager READ track_manager WRITE set_track_manager NOTIFY track_managerChanged)
    // The owner that lends the connection, the catalogue and the user.
    Q_PROPERTY(velmor::screens::ListOwner* owner MEMBER owner_ NOTIFY ownerChanged)

public:
    static constexpr int PAGE_SIZE = 15;

    explicit TracksListView(QQuickItem* parent = nullptr);
    // Setting the owner makes it available to request_attr_ev, which does the borrowing; no load
    // is started in this setter.
    void set_owner(ListOwner* screen) { set_property(this, owner_, screen, &TracksListView::ownerChanged); }

    QVariant is_user_account() const { return is_user_account_; }
    void set_is_user_account(const QVariant& value);
    VelmorConnection* velmor_connection() const { return velmor_connection_; }
    void set_velmor_connection(VelmorConnection* connection);
    TrackManager* track_manager() const { return track_manager_; }
    void set_track_manager(TrackManager* manager);
    const std::optional<VelmorUser>& user() const { return user_; }
    void set_user(std::optional<VelmorUser> user);
    // Holds the venues that have a row, in row order; those without a track are left out, so it
    // can be shorter than what the service sent.
    const std::vector<VelmorVenue>& venue_list() const { return venues_; }
    std::optional<std::string> next_page_uri() const { return next_page_uri_; }

    Q_INVOKABLE void request_attr_ev() override;
    Q_INVOKABLE void reload();
    // A row's venue chosen (nothing in the application calls it; the rows dispatch themselves).
    Q_INVOKABLE void select_track(const QString& venue_uri) { emit on_track_selected(venue_uri); }

signals:
    void is_user_accountChanged();
    void velmor_connectionChanged();
    void track_managerChanged();
    void ownerChanged();
    void on_track_selected(const QString& venue_uri);
    // Emitted when a page has been dealt with, after a failure as well as after success, but not
    // for an answer that was dropped as out of date.
    void on_loaded();

protected:
    void _reload() override { reload(); }
    void _load_more() override;
    // Answers from the venues kept, not from those received, so a page whose venues all lack
    // tracks still leaves the list empty.
    bool records_empty() const override { return venues_.empty(); }

private:
    void load(const std::optional<std::string>& address);
    void page_arrived(const std::vector<VelmorVenue>& venues, const std::optional<std::string>& next, int generation);

    // Invalid while not yet known, otherwise a bool; the setter lets no other kind in.
    QVariant is_user_account_;
    // The list owns none of these three objects. Each QPointer turns null when its object is
    // destroyed, so they are tested before each use.
    QPointer<VelmorConnection> velmor_connection_;
    QPointer<TrackManager> track_manager_;
    QPointer<ListOwner> owner_;
    std::optional<VelmorUser> user_;
    std::vector<VelmorVenue> venues_;
    // Empty before the first page has arrived and after the last one; _load_more then does
    // nothing.
    std::optional<std::string> next_page_uri_;
    // Number of the latest request. It goes up with each request sent, and callbacks holding a
    // lower number change nothing.
    int generation_ = 0;
    OwnerPoll poll_;
};

// Needs a connection and a friendships address before it can load. Its rows hold UserRow values,
// while the full records stay in users_.
class UserListView : public velmor::screens::ListViewBase {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString friendships_uri READ friendships_uri WRITE set_friendships_uri NOTIFY friendships_uriChanged)
    Q_PROPERTY(velmor::screens::VelmorConnection* velmor_connection READ velmor_connection WRITE set_velmor_connection NOTIFY velmor_connectionChanged)
    Q_PROPERTY(velmor::screens::ListOwner* owner MEMBER owner_ NOTIFY ownerChanged)

public:
    static constexpr int PAGE_SIZE = 15;

    explicit UserListView(QQuickItem* parent = nullptr);

    QString friendships_uri() const { return friendships_uri_; }
    void set_friendships_uri(const QString& uri);
    VelmorConnection* velmor_connection() const { return velmor_connection_; }
    void set_velmor_connection(VelmorConnection* connection);
    // All users received since the last reload, page after page in the service's order; the rows
    // are built from this list.
    const std::vector<VelmorUser>& friendships_list() const { return users_; }
    // What the rows ask of the list.
    RowOwner* row_owner() const { return row_owner_; }
    void set_owner(ListOwner* screen) { set_property(this, owner_, screen, &UserListView::ownerChanged); }
    std::optional<std::string> next_page_uri() const { return next_page_uri_; }

    Q_INVOKABLE void request_attr_ev() override;
    Q_INVOKABLE void reload();

signals:
    void friendships_uriChanged();
    void velmor_connectionChanged();
    void ownerChanged();
    // Passes on the address of the user whose row was chosen, as received from the row owner.
    void on_user_selected(const QString& user_uri);

protected:
    void _reload() override { reload(); }
    void _load_more() override;
    bool records_empty() const override { return users_.empty(); }

private:
    void load(const std::optional<std::string>& address);
    void rebuild_rows();

    QString friendships_uri_;
    QPointer<VelmorConnection> velmor_connection_;
    QPointer<ListOwner> owner_;
    std::vector<VelmorUser> users_;
    std::optional<std::string> next_page_uri_;
    // Has the same role as in TracksListView: only the answer to the latest request may change the
    // list.
    int generation_ = 0;
    OwnerPoll poll_;
    // Created in the constructor with the list as its QObject parent, which deletes it; the rows
    // receive this pointer as their parent_manager.
    RowOwner* row_owner_ = nullptr;
};

}  // namespace velmor::screens
