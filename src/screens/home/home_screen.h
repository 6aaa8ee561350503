#pragma once
// The signed-in user's home, the first tab of the root frame: a profile header (profile picture,
// name, avatar, settings menu), the home feed with an "Upload logfile" button, and four further
// bottom entries with the user's followed users, events, tracks and devices. It keeps the
// user's follow list, which the user screen reads and changes.
//
// The screen follows its services' track_manager and connection; the root frame sets user_uri
// and settings, calls
// read_user_profile every 5 s while the home tab is shown, and handles the screen's events.
// Data flow: a connection reads the profile and the account; the profile gives the follow list
// and the venues address, the account the events address; those fill the feed. A logout
// empties everything and forgets what was built for the login, so the next login builds anew.
//
// The look (HomeScreen.qml) shows the bottom navigation and gives the screen a host item per
// entry (set_tab_host) and its feed (set_feed); without a look the screen keeps a feed of its
// own and parents tab contents to itself.

#include "core/clock.h"
#include "screens/home/home_feed.h"
#include "screens/lists/list_view_base.h"
#include "screens/lists/record_fields.h"
#include "screens/base/velmor_connection.h"
#include "screens/base/screen_behavior.h"
#include "screens/base/screen_row.h"
#include "screens/lists/list_owner.h"
#include "screens/home/user_profile_editor.h"
#include "service/tracks/track_manager.h"

#include <QDateTime>
#include <QPointer>
#include <QVariantList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace velmor::uix {
class ResponsiveDialog;
}

namespace velmor::screens {

class VelmorEventsBrowser;

class HomeScreen : public velmor::screens::ScreenBehavior {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int max_preview_items READ max_preview_items CONSTANT)
    Q_PROPERTY(bool upload_supported READ upload_supported WRITE set_upload_supported NOTIFY upload_supportedChanged)
    // The upload button works only with a login and where upload is supported.
    Q_PROPERTY(bool upload_enabled READ upload_enabled NOTIFY upload_supportedChanged)
    Q_PROPERTY(velmor::screens::VelmorConnection* velmor_connection READ velmor_connection WRITE set_velmor_connection NOTIFY velmor_connectionChanged)
    Q_PROPERTY(QString user_uri READ user_uri WRITE set_user_uri NOTIFY user_uriChanged)
    // A VelmorUser, or null.
    Q_PROPERTY(QVariant user READ user NOTIFY userChanged)
    // A user is known: the profile header shows only then.
    Q_PROPERTY(bool has_user READ has_user NOTIFY userChanged)
    Q_PROPERTY(velmor::TrackManager* track_manager READ track_manager WRITE set_track_manager NOTIFY track_managerChanged)
    Q_PROPERTY(QString friendships_uri READ friendships_uri NOTIFY friendships_uriChanged)
    Q_PROPERTY(QString venues_uri READ venues_uri NOTIFY venues_uriChanged)
    Q_PROPERTY(QString events_uri READ events_uri NOTIFY events_uriChanged)
    // The followed users (VelmorUser values); null before the first read and after logout.
    Q_PROPERTY(QVariant friendship_list READ friendship_list_variant NOTIFY friendship_listChanged)
    Q_PROPERTY(QString username READ username NOTIFY headerChanged)
    Q_PROPERTY(QString avatar_url READ avatar_url NOTIFY headerChanged)
    Q_PROPERTY(QString profile_image_url READ profile_image_url NOTIFY headerChanged)
    Q_PROPERTY(QString preferred_region READ preferred_region NOTIFY preferred_regionChanged)
    Q_PROPERTY(QDateTime filter_from_date MEMBER filter_from_date_ NOTIFY filtersChanged)
    Q_PROPERTY(QDateTime filter_to_date MEMBER filter_to_date_ NOTIFY filtersChanged)
    // The bottom entry shown: "feed", "FOLLOWING", "MY EVENTS", "MY TRACKS" or "MY DEVICES".
    Q_PROPERTY(QString current_entry READ current_entry NOTIFY current_entryChanged)
    // Whether the profile header is collapsed (the feed scrolled down, no touch held).
    Q_PROPERTY(bool header_collapsed READ header_collapsed NOTIFY header_collapsedChanged)
    Q_PROPERTY(velmor::screens::UserHomeFeed* feed READ feed WRITE set_feed NOTIFY feedChanged)

public:
    static inline const QString UTC_DATETIME_FORMAT = QStringLiteral("yyyy-MM-ddTHH:mm:ssZ");
    static constexpr int EVENTS_PAGE_SIZE = 10;
    static constexpr double EDITOR_BUILD_DELAY = 0.5;
    static inline const QString FEED = QStringLiteral("feed");
    static inline const QString FOLLOWING = QStringLiteral("FOLLOWING");
    static inline const QString MY_EVENTS = QStringLiteral("MY EVENTS");
    static inline const QString MY_TRACKS = QStringLiteral("MY TRACKS");
    static inline const QString MY_DEVICES = QStringLiteral("MY DEVICES");

    explicit HomeScreen(QQuickItem* parent = nullptr);
    ~HomeScreen() override;

    int max_preview_items() const { return 5; }
    bool upload_supported() const { return upload_supported_; }
    void set_upload_supported(bool on);
    bool upload_enabled() const { return upload_supported_ && velmor_connection_; }
    VelmorConnection* velmor_connection() const { return velmor_connection_; }
    void set_velmor_connection(VelmorConnection* connection);
    QString user_uri() const { return user_uri_; }
    void set_user_uri(const QString& uri);
    QVariant user() const { return user_ ? QVariant::fromValue(*user_) : QVariant(); }
    const std::optional<VelmorUser>& user_record() const { return user_; }
    bool has_user() const { return user_.has_value(); }
    void set_user(std::optional<VelmorUser> user);
    const std::optional<VelmorAccount>& account() const { return account_; }
    void set_account(std::optional<VelmorAccount> account);
    TrackManager* track_manager() const { return track_manager_; }
    void set_track_manager(TrackManager* manager);
    QString friendships_uri() const { return friendships_uri_; }
    QString venues_uri() const { return venues_uri_; }
    QString events_uri() const { return events_uri_; }
    const std::optional<std::vector<VelmorEvent>>& events_list() const { return events_list_; }
    const std::optional<std::vector<VelmorVenue>>& tracks_list() const { return tracks_list_; }
    const std::optional<std::vector<VelmorUser>>& friendship_list() const { return friendship_list_; }
    QVariant friendship_list_variant() const;
    QString username() const { return username_; }
    QString avatar_url() const { return avatar_url_; }
    QString profile_image_url() const { return profile_image_url_; }
    QString preferred_region() const { return preferred_region_; }
    QString current_entry() const { return current_entry_; }
    bool header_collapsed() const { return header_collapsed_; }
    UserHomeFeed* feed() const { return feed_; }
    void set_feed(UserHomeFeed* feed);

    // Reads the signed-in user again (the root frame, every 5 s).
    Q_INVOKABLE void read_user_profile();
    // The same read, then `then` once the profile is applied.
    void read_user_profile_then(std::function<void()> then);
    // The bottom navigation: builds the entry's content on its first entry, starts its poll on
    // every entry, then shows it. "HOME" and "feed" name the feed.
    Q_INVOKABLE void enter_entry(const QString& name);
    // The look's host item of an entry.
    Q_INVOKABLE void set_tab_host(const QString& name, QQuickItem* host);
    // The built content of an entry, or null.
    ListViewBase* tab_content(const QString& name) const;

    // The follow list, for the user screen.
    Q_INVOKABLE QVariant check_user_is_friend(const QString& follow_id) const;
    void add_user_to_friendship_list(const VelmorUser& user);
    void remove_user_from_friendship_list(const VelmorUser& user);

    // The feed's "More" links.
    Q_INVOKABLE void more_tracks();
    Q_INVOKABLE void more_events();
    Q_INVOKABLE void more_live();

    // The settings button: nothing without a connection; otherwise the look opens the menu
    // (user_menu_requested) and the profile editor is prepared 0.5 s later.
    Q_INVOKABLE void open_user_menu();
    // A row of the user menu: "Edit profile", "Log out" or "App information".
    Q_INVOKABLE void choose_menu_item(const QString& label);
    // The upload button: the events browser, built on first use, is refreshed and opened.
    Q_INVOKABLE void open_events_browser();
    // The rows of the user menu (the look's dropdown items).
    Q_INVOKABLE QVariantList user_menu_rows() const;
    // The dialogs of the user menu and the upload button, once built.
    uix::ResponsiveDialog* profile_editor_dialog() const { return profile_editor_dialog_; }
    uix::ResponsiveDialog* app_info_dialog() const { return app_info_dialog_; }
    uix::ResponsiveDialog* events_browser_dialog() const { return events_browser_dialog_; }

    // Touches on the screen hold the header still.
    Q_INVOKABLE void touch_down();
    Q_INVOKABLE void touch_up();

    // Empties the login's data and forgets what was built for it.
    void reset_home_data();

    // The profile editor saved: the next record reloads the pictures even at the same address.
    void profile_updated();
    UserProfileEditor* profile_editor() const;
    VelmorEventsBrowser* events_browser() const;
    // What the lists of the entries read from the screen at start-up.
    ListOwner* list_owner() const { return list_owner_; }

    // Addresses that differ only in their query or fragment name the same picture.
    static QString image_key(const QString& address);
    // The follow id of a user: its account id as text when it has one, else its user id.
    static QString follow_id(const VelmorUser& user);

signals:
    void upload_supportedChanged();
    void velmor_connectionChanged();
    void user_uriChanged();
    void userChanged();
    void accountChanged();
    void track_managerChanged();
    void friendships_uriChanged();
    void venues_uriChanged();
    void events_uriChanged();
    void friendship_listChanged();
    void headerChanged();
    void preferred_regionChanged();
    void filtersChanged();
    void current_entryChanged();
    void header_collapsedChanged();
    void feedChanged();
    // The look opens the user menu.
    void user_menu_requested();
    // The look stops the header's animation where it stands.
    void header_animation_cancelled();

private:
    void settings_changed();
    void read_account();
    void read_friendships();
    void read_friendships_page(const std::string& address, int generation,
                               std::shared_ptr<std::vector<VelmorUser>> gathered);
    void load_feed_events();
    void read_events_page(const std::string& address, int generation, std::shared_ptr<std::vector<VelmorEvent>> kept);
    void load_feed_tracks();
    void read_venues_page(const std::string& address, int generation, std::shared_ptr<std::vector<VelmorVenue>> kept);
    void apply_user(const VelmorUser& user);
    void set_friendship_list(std::optional<std::vector<VelmorUser>> list);
    void set_current_entry(const QString& name);
    void reload_following();
    void feed_scrolling_changed();
    void set_header_collapsed(bool on);
    ListViewBase* build_tab_content(const QString& name);
    void place_in_host(QQuickItem* content, QQuickItem* host);
    void bind_feed(UserHomeFeed* feed);
    void build_profile_editor();
    void open_profile_editor();
    void build_app_info_dialog();
    void build_events_browser();
    void edit_profile();

    bool upload_supported_;
    QPointer<VelmorConnection> velmor_connection_;
    QString user_uri_;
    std::optional<VelmorUser> user_;
    std::optional<VelmorAccount> account_;
    QPointer<TrackManager> track_manager_;
    QString friendships_uri_;
    QString venues_uri_;
    QString events_uri_;
    std::optional<std::vector<VelmorEvent>> events_list_;
    std::optional<std::vector<VelmorVenue>> tracks_list_;
    std::optional<std::vector<VelmorUser>> friendship_list_;
    QString username_;
    QString avatar_url_;
    QString profile_image_url_;
    QString avatar_key_;
    QString profile_image_key_;
    bool force_image_update_ = false;
    QString preferred_region_;
    QDateTime filter_from_date_;
    QDateTime filter_to_date_;
    QString current_entry_ = FEED;
    bool touch_held_ = false;
    bool header_collapsed_ = false;

    QPointer<UserHomeFeed> feed_;
    QPointer<UserHomeFeed> own_feed_;
    std::map<QString, QPointer<QQuickItem>> tab_hosts_;
    std::map<QString, QPointer<ListViewBase>> tab_contents_;

    QPointer<UserProfileEditor> profile_editor_;
    QPointer<uix::ResponsiveDialog> profile_editor_dialog_;
    QPointer<uix::ResponsiveDialog> app_info_dialog_;
    QPointer<VelmorEventsBrowser> events_browser_;
    QPointer<uix::ResponsiveDialog> events_browser_dialog_;
    ClockEventPtr editor_build_;

    // Reads under way: a newer read, a logout or another address makes an older answer stale.
    int login_generation_ = 0;
    int friendships_generation_ = 0;
    QString friendships_reading_;
    int events_generation_ = 0;
    int tracks_generation_ = 0;
    // What the lists on this screen read from it while they wait for their collaborators.
    ListOwner* list_owner_ = new ListOwner(
        [this] {
            return ListLoan{.connection = velmor_connection_, .track_manager = track_manager_, .events_uri = events_uri_,
                         .friendships_uri = friendships_uri_, .user = user_};
        },
        this);
};

// The root frame's home screen ("HOME"), with its look when there is a QML engine; the frame's
// signed-in user and its 5 s profile read bound to the screen.
MadeScreen make_home_screen(const ScreenMaking& making);

}  // namespace velmor::screens
