#pragma once
// Another user's profile in its own tab: picture, name, avatar, a follow button and three pages
// (about: description and followed users; events; tracks). Following goes through the home
// screen's follow list, so both screens agree on whom the signed-in user follows.
//
// The screen watches the home screen's friendship_listChanged, asks it check_user_is_friend and
// tells it of a follow or an unfollow (add_/remove_user_from_friendship_list).

#include "screens/home/home_screen.h"
#include "screens/lists/event_list_view.h"
#include "screens/lists/record_fields.h"
#include "screens/lists/tracks_list_view.h"
#include "screens/base/velmor_connection.h"
#include "screens/base/screen_behavior.h"
#include "screens/lists/list_owner.h"
#include "service/tracks/track_manager.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace velmor::uix {
class ResponsiveDialog;
}

namespace velmor::screens {

class UserScreen : public velmor::screens::ScreenBehavior {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velmor::screens::VelmorConnection* velmor_connection READ velmor_connection WRITE set_velmor_connection NOTIFY velmor_connectionChanged)
    Q_PROPERTY(velmor::TrackManager* track_manager READ track_manager WRITE set_track_manager NOTIFY track_managerChanged)
    Q_PROPERTY(QString user_uri READ user_uri WRITE set_user_uri NOTIFY user_uriChanged)
    Q_PROPERTY(QVariant user READ user NOTIFY userChanged)
    Q_PROPERTY(velmor::screens::HomeScreen* user_home_screen READ user_home_screen WRITE set_user_home_screen NOTIFY
                   user_home_screenChanged)
    Q_PROPERTY(QString friendship_uri READ friendship_uri NOTIFY follow_stateChanged)
    Q_PROPERTY(bool is_friend READ is_friend NOTIFY follow_stateChanged)
    Q_PROPERTY(QString avatar_url READ avatar_url NOTIFY userChanged)
    Q_PROPERTY(QString profile_image_url READ profile_image_url NOTIFY userChanged)
    Q_PROPERTY(QString username READ username NOTIFY userChanged)
    Q_PROPERTY(QString user_description READ user_description NOTIFY userChanged)
    Q_PROPERTY(QString friendships_uri READ friendships_uri NOTIFY userChanged)
    Q_PROPERTY(QString events_uri READ events_uri NOTIFY userChanged)
    // The page shown: "about", "events" or "tracks".
    Q_PROPERTY(QString current_page READ current_page WRITE show_page NOTIFY current_pageChanged)
    // The pages' lists, handed over by the look.
    Q_PROPERTY(velmor::screens::EventListView* events_list READ events_list WRITE set_events_list NOTIFY pagesChanged)
    Q_PROPERTY(velmor::screens::TracksListView* tracks_list READ tracks_list WRITE set_tracks_list NOTIFY pagesChanged)
    Q_PROPERTY(velmor::screens::UserListView* following_list READ following_list WRITE set_following_list NOTIFY pagesChanged)

public:
    explicit UserScreen(QQuickItem* parent = nullptr);
    ~UserScreen() override;

    VelmorConnection* velmor_connection() const { return velmor_connection_; }
    void set_velmor_connection(VelmorConnection* connection);
    TrackManager* track_manager() const { return track_manager_; }
    void set_track_manager(TrackManager* manager);
    QString user_uri() const { return user_uri_; }
    void set_user_uri(const QString& uri);
    QVariant user() const { return user_ ? QVariant::fromValue(*user_) : QVariant(); }
    const std::optional<VelmorUser>& user_record() const { return user_; }
    void set_user_record(const VelmorUser& user);
    HomeScreen* user_home_screen() const { return user_home_screen_; }
    void set_user_home_screen(HomeScreen* home);
    QString friendship_uri() const { return friendship_uri_; }
    bool is_friend() const { return is_friend_; }
    QString avatar_url() const { return avatar_url_; }
    QString profile_image_url() const { return profile_image_url_; }
    QString username() const { return username_; }
    QString user_description() const;
    QString friendships_uri() const;
    QString events_uri() const { return events_uri_; }
    QString current_page() const { return current_page_; }
    Q_INVOKABLE void show_page(const QString& page);
    EventListView* events_list() const { return events_list_; }
    void set_events_list(EventListView* list);
    TracksListView* tracks_list() const { return tracks_list_; }
    void set_tracks_list(TracksListView* list);
    UserListView* following_list() const { return following_list_; }
    void set_following_list(UserListView* list);

    // A user chosen inside the screen (a followed user, an event row's avatar) is shown here.
    Q_INVOKABLE void select_user(const QString& user_uri);
    // Reads the profile again.
    Q_INVOKABLE void reload();
    // The follow button: asks before unfollowing; follows at once.
    Q_INVOKABLE void toggle_follow();
    // The answer of the "Unfollow X?" confirmation.
    void answer_unfollow(bool ok);
    uix::ResponsiveDialog* unfollow_dialog() const { return unfollow_dialog_; }
    // Re-reads the follow state from the home screen.
    Q_INVOKABLE void refresh_follow_state();

    // The identifier the home screen's follow list keys users by: the account id, else the user id.
    static QString follow_id(const VelmorUser& user);
    // Whom a follow request names: on GraphQL the permalink, else the username, else the user
    // id; on REST the follow id.
    static QString follow_target(const VelmorUser& user, bool graphql);

signals:
    void velmor_connectionChanged();
    void track_managerChanged();
    void user_uriChanged();
    void userChanged();
    void user_home_screenChanged();
    void follow_stateChanged();
    void current_pageChanged();
    void pagesChanged();

protected:
    void handle_enter() override;

private:
    void read_user();
    bool poll_frame();
    void follow_done(bool was_following, const QString& location);

    QPointer<VelmorConnection> velmor_connection_;
    QPointer<TrackManager> track_manager_;
    QString user_uri_;
    std::optional<VelmorUser> user_;
    QPointer<HomeScreen> user_home_screen_;
    QMetaObject::Connection home_connection_;
    QString friendship_uri_;
    bool is_friend_ = false;
    QString avatar_url_;
    QString profile_image_url_;
    QString username_;
    QString events_uri_;
    QString current_page_ = QStringLiteral("about");
    QPointer<EventListView> events_list_;
    QPointer<TracksListView> tracks_list_;
    QPointer<UserListView> following_list_;
    QPointer<uix::ResponsiveDialog> unfollow_dialog_;
    int read_generation_ = 0;
    // What the lists on this screen read from it while they wait for their collaborators.
    ListOwner* list_owner_ = new ListOwner(
        [this] {
            return ListLoan{.connection = velmor_connection_, .track_manager = track_manager_, .events_uri = events_uri_,
                         .friendships_uri = friendships_uri(), .user = user_};
        },
        this);
};

}  // namespace velmor::screens
