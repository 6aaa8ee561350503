#include "screens/user/user_screen.h"

#include "core/clock.h"
#include "core/log.h"
#include "screens/lists/record_images.h"
#include "screens/screen_behavior.h"
#include "service/api/registration.h"
#include "service/api/requests_members.h"
#include "uix/popup/dialogs.h"
#include "uix/toast/toast.h"

#include <QMetaMethod>

namespace velmor::screens {

namespace {

// The home screen's operation called name with one argument, found by name so that any object
// with the follow-list interface serves.
QMetaMethod user_screen_home_method(QObject* home, const char* name) {
    const QMetaObject* meta = home->metaObject();
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod m = meta->method(i);
        if (m.name() == name && m.parameterCount() == 1) return m;
    }
    return {};
}

// Calls add_ or remove_user_from_friendship_list with the record, as a QVariant or as the record.
void user_screen_call_with_user(QObject* home, const char* name, const VelmorUser& user) {
    if (!home) return;
    const QMetaMethod m = user_screen_home_method(home, name);
    bool ok = false;
    if (m.isValid() && m.parameterMetaType(0) == QMetaType::fromType<QVariant>())
        ok = m.invoke(home, Qt::DirectConnection, Q_ARG(QVariant, QVariant::fromValue(user)));
    else if (m.isValid() && m.parameterMetaType(0) == QMetaType::fromType<VelmorUser>())
        ok = m.invoke(home, Qt::DirectConnection, Q_ARG(velmor::VelmorUser, user));
    if (!ok) log_warning("UserScreen: the home screen has no operation {}", name);
}

// check_user_is_friend(follow id): the follow record's address, or empty when not following.
QString user_screen_check_friend(QObject* home, const QString& follow_id) {
    const QMetaMethod m = user_screen_home_method(home, "check_user_is_friend");
    if (!m.isValid()) {
        log_warning("UserScreen: the home screen has no operation check_user_is_friend");
        return {};
    }
    if (m.returnMetaType() == QMetaType::fromType<QString>()) {
        QString answer;
        m.invoke(home, Qt::DirectConnection, Q_RETURN_ARG(QString, answer), Q_ARG(QString, follow_id));
        return answer;
    }
    QVariant answer;
    m.invoke(home, Qt::DirectConnection, Q_RETURN_ARG(QVariant, answer), Q_ARG(QString, follow_id));
    return answer.isNull() ? QString() : answer.toString();
}

}  // namespace

UserScreen::UserScreen(QQuickItem* parent) : ScreenBehavior(parent) {
    set_title(QStringLiteral("Profile"));
}

UserScreen::~UserScreen() {
    if (unfollow_dialog_) unfollow_dialog_->dismiss();
}

void UserScreen::handle_enter() {
    owner_ready([this] { return poll_frame(); });
    if (events_list_) events_list_->request_attr_ev();
}

bool UserScreen::poll_frame() {
    QObject* frame = main_screen_reference_;
    if (!frame) return false;
    auto* connection = owner_connection(frame);
    auto* tracks = owner_track_manager(frame);
    if (!connection || !tracks) return false;
    if (!velmor_connection_ || !track_manager_) {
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

void UserScreen::set_user_uri(const QString& uri) {
    user_uri_ = uri;
    emit user_uriChanged();
    show_page(QStringLiteral("about"));
    read_user();
}

void UserScreen::select_user(const QString& user_uri) {
    if (!user_uri.isEmpty()) set_user_uri(user_uri);
}

void UserScreen::reload() { read_user(); }

void UserScreen::read_user() {
    if (user_uri_.isEmpty() || !velmor_connection_) return;
    const int generation = ++read_generation_;
    QPointer<UserScreen> self(this);
    make_user_get(velmor_connection_->token_holder(), user_uri_.toStdString(), {},
                  {.success_callback =
                       [self, generation](const VelmorUser& user) {
                           // Only the answer for the address asked last is shown.
                           if (self && generation == self->read_generation_) self->set_user_record(user);
                       },
                   .failure_callback = [](const std::string& type, const Json& result, RequestData&) {
                       log_warning("UserScreen: User failure {} {}", type, log_json_payload(result));
                   }});
}

void UserScreen::set_user_record(const VelmorUser& user) {
    user_ = user;
    avatar_url_ = user_avatar_url(qtext(user.avatar_url));
    profile_image_url_ = user_profile_image_url(qtext(user.profile_image_url));
    username_ = user.name && !user.name->empty() ? qtext(user.name) : qtext(user.username);
    set_title(username_);
    events_uri_ = qtext(user.events_uri);
    emit userChanged();
    if (following_list_) {
        following_list_->set_velmor_connection(velmor_connection_);
        following_list_->set_friendships_uri(friendships_uri());
    }
    if (events_list_) events_list_->set_events_uri(events_uri_);
    if (tracks_list_) {
        tracks_list_->set_velmor_connection(velmor_connection_);
        tracks_list_->set_user(user);
    }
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
        list->set_widget_parent_ref(this);
        list->set_is_user_events(false);
        connect(list, &EventListView::on_event_selected, this, [this](const QString& uri, bool) { emit on_event_selected(uri); });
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

void UserScreen::set_user_home_screen(QObject* home) {
    if (home == user_home_screen_) return;
    if (home_connection_) disconnect(home_connection_);
    user_home_screen_ = home;
    if (home) {
        const int signal = home->metaObject()->indexOfSignal("friendship_listChanged()");
        const int slot = metaObject()->indexOfMethod("refresh_follow_state()");
        if (signal < 0) {
            log_warning("UserScreen: {} has no friendship_listChanged signal", home->metaObject()->className());
        } else {
            home_connection_ = QObject::connect(home, home->metaObject()->method(signal), this, metaObject()->method(slot));
        }
    }
    emit user_home_screenChanged();
    refresh_follow_state();
}

QString UserScreen::follow_id(const VelmorUser& user) {
    return !user.account_id.is_null() ? qid(user.account_id) : qid(user.user_id);
}

QString UserScreen::follow_target(const VelmorUser& user, bool graphql) {
    if (!graphql) return follow_id(user);
    if (user.permalink && !user.permalink->empty()) return qtext(user.permalink);
    if (user.username && !user.username->empty()) return qtext(user.username);
    return qid(user.user_id);
}

void UserScreen::refresh_follow_state() {
    if (!user_ || !user_home_screen_) return;
    const QString uri = user_screen_check_friend(user_home_screen_, follow_id(*user_));
    const bool friend_now = !uri.isEmpty();
    if (uri == friendship_uri_ && friend_now == is_friend_) return;
    friendship_uri_ = uri;
    is_friend_ = friend_now;
    emit follow_stateChanged();
}

void UserScreen::toggle_follow() {
    if (!user_ || !velmor_connection_) return;
    if (is_friend_) {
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
                                    if (self) self->follow_done(false, QString::fromStdString(redirect.location));
                                },
                            .failure_callback = [](const std::string& type, const Json& result, RequestData&) {
                                log_warning("UserScreen: Friendship failure {} {}", type, log_json_payload(result));
                            }});
}

void UserScreen::answer_unfollow(bool ok) {
    if (unfollow_dialog_) unfollow_dialog_->dismiss();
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
        user_screen_call_with_user(user_home_screen_, "remove_user_from_friendship_list", *user_);
        uix::toast(QStringLiteral("Unfollowed"));
    } else {
        user_->friendship_uri = location.toStdString();
        user_screen_call_with_user(user_home_screen_, "add_user_to_friendship_list", *user_);
        uix::toast(QStringLiteral("Followed"));
    }
    // The home screen's changed list refreshes the follow state; ask again in case it did not
    // signal (the state is only ever read from its list).
    refresh_follow_state();
}

}  // namespace velmor::screens
