/*
 * Loads one user's profile, spreads it over the events, tracks and following lists, and lets the
 * viewer follow or unfollow that user. A read needs both an address and a connection, so whichever
 * arrives second starts it, and the answer passes through set_user_record to the lists. The follow
 * state is derived from the home screen's friendship list: a finished request changes that list in
 * follow_done, and refresh_follow_state reads the result back. Selecting a user in the events or
 * following list loads that user into this same screen.
 */
#include "screens/user/user_screen.h"

#include "core/clock.h"
#include "core/log.h"
#include "screens/lists/record_images.h"
#include "screens/base/screen_behavior.h"
#include "service/api/registration.h"
#include "service/api/requests_members.h"
#include "uix/popup/dialogs.h"
#include "uix/toast/toast.h"

namespace velmor::screens {

UserScreen::UserScreen(QQuickItem* parent) : ScreenBehavior(parent) {
    set_title(QStringLiteral("Profile"));
}

UserScreen::~UserScreen() {
    // The dialog's callback holds only a weak pointer to the screen, so a question left open would
    // have nobody to answer to.
    if (unfollow_dialog_) unfollow_dialog_->dismiss();
}

void UserScreen::handle_enter() {
    owner_ready([this] { return poll_frame(); });
    if (events_list_) events_list_->request_attr_ev();
}

// Tells whether the screen has its services. The call that hands them over still returns false, so
// true comes from a later call at the earliest.
bool UserScreen::poll_frame() {
    if (!services()) return false;
    auto* connection = services()->connection();
    auto* tracks = services()->track_manager();
    if (!connection || !tracks) return false;
    if (!velmor_connection_ || !track_manager_) {
        // The catalogue goes first so that the events and tracks lists have it before the user
        // read that setting the connection can start.
        set_track_manager(tracks);
        set_velmor_connection(connection);
        return false;
    }
    return true;
}

void UserScreen::set_velmor_connection(VelmorConnection* connection) {
    if (connection == velmor_connection_) return;
    velmor_connection_ = connection;
    emit velmor_connectionChanged();
    // A new connection reads the user again. With a null connection or no address yet, read_user
    // returns without a request.
    read_user();
    if (following_list_) following_list_->set_velmor_connection(connection);
}

void UserScreen::set_track_manager(TrackManager* manager) {
    if (manager == track_manager_) return;
    track_manager_ = manager;
    emit track_managerChanged();
    if (events_list_) events_list_->set_track_manager(manager);
    if (tracks_list_) tracks_list_->set_track_manager(manager);
}

// There is no check for an unchanged address, so assigning the same one reads the user again and
// returns to the "about" page. The previous record stays in place until the answer comes.
void UserScreen::set_user_uri(const QString& uri) {
    user_uri_ = uri;
    emit user_uriChanged();
    show_page(QStringLiteral("about"));
    read_user();
}

void UserScreen::select_user(const QString& user_uri) {
    // A selection without an address is dropped here, so it neither clears the current user nor
    // changes the page.
    if (!user_uri.isEmpty()) set_user_uri(user_uri);
}

void UserScreen::reload() { read_user(); }

void UserScreen::read_user() {
    if (user_uri_.isEmpty() || !velmor_connection_) return;
    // Numbers the reads so that a slow answer for an earlier user cannot overwrite a later one:
    // answer 1 is ignored once read 2 has begun.
    const int generation = ++read_generation_;
    QPointer<UserScreen> self(this);
    make_user_get(velmor_connection_->token_holder(), user_uri_.toStdString(), {},
                  {.success_callback =
                       [self, generation](const VelmorUser& user) {
                           // Only the answer for the address asked last is shown.
                           if (self && generation == self->read_generation_) self->set_user_record(user);
                       },
                   .failure_callback = [](const std::string& type, const Json& result, RequestData&) {
                       // A failure is only logged; the record and the lists keep what they had.
                       log_warning("UserScreen: User failure {} {}", type, log_json_payload(result));
                   }});
}

void UserScreen::set_user_record(const VelmorUser& user) {
    user_ = user;
    avatar_url_ = user_avatar_url(qtext(user.avatar_url));
    profile_image_url_ = user_profile_image_url(qtext(user.profile_image_url));
    // The display name wins when it has text: name "Ann" with username "ann7" gives "Ann", while a
    // missing or empty name gives "ann7". The unfollow question uses the same text.
    username_ = user.name && !user.name->empty() ? qtext(user.name) : qtext(user.username);
    set_title(username_);
    events_uri_ = qtext(user.events_uri);
    // Emitted after the derived fields are set, so a reader reacting to the signal gets the
    // images, name and events address of the same user.
    emit userChanged();
    if (following_list_) {
        // The connection is handed over before the address, so a list that starts loading on the
        // address already has it.
        following_list_->set_velmor_connection(velmor_connection_);
        following_list_->set_friendships_uri(friendships_uri());
    }
    if (events_list_) events_list_->set_events_uri(events_uri_);
    if (tracks_list_) {
        tracks_list_->set_velmor_connection(velmor_connection_);
        tracks_list_->set_user(user);
    }
    // Comes last because it compares the new user_ with the home screen's list; without a home
    // screen it changes nothing.
    refresh_follow_state();
}

QString UserScreen::user_description() const { return user_ ? qtext(user_->description) : QString(); }

QString UserScreen::friendships_uri() const { return user_ ? qtext(user_->friendships_uri) : QString(); }

void UserScreen::show_page(const QString& page) {
    if (page == current_page_) return;
    current_page_ = page;
    emit current_pageChanged();
}

// ---- Pages ------------------------------------------------------------------------------------

void UserScreen::set_events_list(EventListView* list) {
    if (list == events_list_) return;
    if (events_list_) disconnect(events_list_, nullptr, this, nullptr);
    events_list_ = list;
    if (list) {
        list->set_owner(list_owner_);
        list->set_is_user_events(false);
        connect(list, &EventListView::on_event_selected, this, [this](const QString& uri, bool) { emit on_event_selected(uri); });
        // A user picked in the list replaces the one shown here, while events and venues are
        // passed on as this screen's own signals.
        connect(list, &EventListView::on_user_selected, this, &UserScreen::select_user);
        connect(list, &EventListView::on_venue_selected, this, &ScreenBehavior::on_venue_selected);
    }
    emit pagesChanged();
}

void UserScreen::set_tracks_list(TracksListView* list) {
    if (list == tracks_list_) return;
    if (tracks_list_) disconnect(tracks_list_, nullptr, this, nullptr);
    tracks_list_ = list;
    if (list) {
        list->set_is_user_account(false);
        // A track selection leaves the screen as a venue selection, the same signal the events
        // list's venues use.
        connect(list, &TracksListView::on_track_selected, this, &ScreenBehavior::on_venue_selected);
    }
    emit pagesChanged();
}

void UserScreen::set_following_list(UserListView* list) {
    if (list == following_list_) return;
    if (following_list_) disconnect(following_list_, nullptr, this, nullptr);
    following_list_ = list;
    if (list) connect(list, &UserListView::on_user_selected, this, &UserScreen::select_user);
    emit pagesChanged();
}

// ---- Following --------------------------------------------------------------------------------

void UserScreen::set_user_home_screen(HomeScreen* home) {
    if (home == user_home_screen_) return;
    // Disconnecting by the stored handle removes just this one link and leaves other connections
    // between the two screens alone.
    if (home_connection_) disconnect(home_connection_);
    user_home_screen_ = home;
    if (home) home_connection_ = connect(home, &HomeScreen::friendship_listChanged, this, &UserScreen::refresh_follow_state);
    emit user_home_screenChanged();
    // The new home screen may already hold its friendship list, in which case no change signal
    // would follow to update the state.
    refresh_follow_state();
}

// The id used to look a user up among the friends. The account id is preferred: account 7 with
// user 12 gives "7", and a null account id gives "12".
QString UserScreen::follow_id(const VelmorUser& user) {
    return !user.account_id.is_null() ? qid(user.account_id) : qid(user.user_id);
}

// What a follow request names the user by. The REST form takes the same id as the friend lookup;
// the GraphQL form takes the first non-empty of permalink and username, then the user id.
QString UserScreen::follow_target(const VelmorUser& user, bool graphql) {
    if (!graphql) return follow_id(user);
    if (user.permalink && !user.permalink->empty()) return qtext(user.permalink);
    if (user.username && !user.username->empty()) return qtext(user.username);
    return qid(user.user_id);
}

void UserScreen::refresh_follow_state() {
    if (!user_ || !user_home_screen_) return;
    const QVariant friendship = user_home_screen_->check_user_is_friend(follow_id(*user_));
    const QString uri = friendship.isNull() ? QString() : friendship.toString();
    const bool friend_now = !uri.isEmpty();
    // Signals only a real change, so being called both by the home screen's signal and directly
    // from follow_done does not notify twice for one state.
    if (uri == friendship_uri_ && friend_now == is_friend_) return;
    friendship_uri_ = uri;
    is_friend_ = friend_now;
    emit follow_stateChanged();
}

void UserScreen::toggle_follow() {
    if (!user_ || !velmor_connection_) return;
    if (is_friend_) {
        // Pressing the button again while the question is open replaces the old dialog, so one is
        // left to answer.
        if (unfollow_dialog_) unfollow_dialog_->dismiss();
        QPointer<UserScreen> self(this);
        unfollow_dialog_ = uix::confirm_popup(
            QStringLiteral("Confirm"), uix::DialogText(QStringLiteral("Unfollow ") + username_ + QStringLiteral("?")),
            [self](uix::ResponsiveDialog*, bool ok) {
                if (self) self->answer_unfollow(ok);
            },
            {}, window());
        return;
    }
    QPointer<UserScreen> self(this);
    make_friendship_create(velmor_connection_->token_holder(),
                           Json(follow_target(*user_, use_graphql_backend()).toStdString()),
                           {.redirect_callback =
                                [self](const VelmorRedirect& redirect) {
                                    // A successful follow arrives as a redirect, and its location
                                    // is kept as the address of the new friendship.
                                    if (self) self->follow_done(false, QString::fromStdString(redirect.location));
                                },
                            .failure_callback = [](const std::string& type, const Json& result, RequestData&) {
                                log_warning("UserScreen: Friendship failure {} {}", type, log_json_payload(result));
                            }});
}

void UserScreen::answer_unfollow(bool ok) {
    if (unfollow_dialog_) unfollow_dialog_->dismiss();
    // Checked again because the user or the connection may have gone while the question was open.
    // An empty friendship address means there is nothing to delete.
    if (!ok || !user_ || !velmor_connection_ || friendship_uri_.isEmpty()) return;
    QPointer<UserScreen> self(this);
    make_friendship_delete(velmor_connection_->token_holder(), friendship_uri_.toStdString(),
                           {.success_callback =
                                [self](const std::string&) {
                                    if (self) self->follow_done(true, {});
                                },
                            .failure_callback = [](const std::string& type, const Json& result, RequestData&) {
                                log_warning("UserScreen: Friendship failure {} {}", type, log_json_payload(result));
                            }});
}

void UserScreen::follow_done(bool was_following, const QString& location) {
    if (!user_) return;
    if (was_following) {
        if (user_home_screen_) user_home_screen_->remove_user_from_friendship_list(*user_);
        uix::toast(QStringLiteral("Unfollowed"));
    } else {
        // Stored before the record is handed over, so the home screen receives a user that already
        // carries its friendship address.
        user_->friendship_uri = location.toStdString();
        if (user_home_screen_) user_home_screen_->add_user_to_friendship_list(*user_);
        uix::toast(QStringLiteral("Followed"));
    }
    // The home screen's changed list refreshes the follow state; ask again in case it did not
    // signal (the state is only ever read from its list).
    refresh_follow_state();
}

}  // namespace velmor::screens
