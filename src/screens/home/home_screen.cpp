#include "screens/home/home_screen.h"

#include "core/clock.h"
#include "core/log.h"
#include "core/prefs.h"
#include "core/system_settings.h"
#include "core/threading.h"
#include "core/utils.h"
#include "screens/events/velmor_events_browser.h"
#include "screens/lists/device_list_views.h"
#include "screens/lists/event_list_view.h"
#include "screens/lists/record_images.h"
#include "screens/lists/tracks_list_view.h"
#include "service/api/requests_account.h"
#include "service/api/requests_events.h"
#include "service/api/requests_members.h"
#include "uix/popup/dialog_factory.h"
#include "uix/popup/dialogs.h"
#include "uix/qml_factory.h"
#include "uix/toast/toast.h"

#include <QQmlEngine>
#include <QQuickWindow>
#include <QUrl>
#include <memory>

namespace velmor::screens {

namespace {

QDateTime home_event_start(const VelmorEvent& event) {
    if (!event.start_time) return {};
    QDateTime start = QDateTime::fromString(QString::fromStdString(*event.start_time),
                                            QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
    start.setTimeSpec(Qt::UTC);
    return start;
}

// The lists behind the bottom entries, each made with its look inside parent and tied to the
// screen: what it reads from the screen at start-up and the choices it passes on.
template <typename List>
List* home_list(HomeScreen& home, QQuickItem* parent, const char* type) {
    return uix::make_with_look<List>(qmlEngine(&home), QStringLiteral("Velmor.Screens"), QLatin1String(type), parent);
}

ListViewBase* home_make_following(HomeScreen& home, QQuickItem* parent) {
    auto* list = home_list<UserListView>(home, parent, "UserListView");
    list->set_owner(home.list_owner());
    QObject::connect(list, &UserListView::on_user_selected, &home, &ScreenBehavior::on_user_selected);
    return list;
}

ListViewBase* home_make_my_events(HomeScreen& home, QQuickItem* parent) {
    auto* list = home_list<EventListView>(home, parent, "EventListView");
    list->set_owner(home.list_owner());
    list->set_is_user_events(true);
    QObject::connect(list, &EventListView::on_event_selected, &home,
                     [&home](const QString& uri, bool) { emit home.on_event_selected(uri); });
    QObject::connect(list, &EventListView::on_user_selected, &home, &ScreenBehavior::on_user_selected);
    QObject::connect(list, &EventListView::on_venue_selected, &home, &ScreenBehavior::on_venue_selected);
    QObject::connect(list, &EventListView::on_loaded, &home, [&home, list] {
        if (home.feed()) home.feed()->set_event_list(list->event_list());
    });
    return list;
}

ListViewBase* home_make_my_tracks(HomeScreen& home, QQuickItem* parent) {
    auto* list = home_list<TracksListView>(home, parent, "TracksListView");
    list->set_owner(home.list_owner());
    list->set_is_user_account(true);
    QObject::connect(list, &TracksListView::on_track_selected, &home, &ScreenBehavior::on_venue_selected);
    QObject::connect(list, &TracksListView::on_loaded, &home, [&home, list] {
        if (home.feed()) home.feed()->set_venue_list(list->venue_list());
    });
    return list;
}

ListViewBase* home_make_my_devices(HomeScreen& home, QQuickItem* parent) {
    auto* list = home_list<UserDeviceListView>(home, parent, "UserDeviceListView");
    if (home.settings()) list->set_prefs(home.settings()->user_prefs());
    list->set_owner(home.list_owner());
    return list;
}

// One row per bottom entry that has a list of its own (the feed has none): its name and its maker.
struct HomeEntryRow {
    const QString& name;
    ListViewBase* (*make)(HomeScreen& home, QQuickItem* parent);
};

const HomeEntryRow kHomeEntries[] = {
    {HomeScreen::FOLLOWING, home_make_following},
    {HomeScreen::MY_EVENTS, home_make_my_events},
    {HomeScreen::MY_TRACKS, home_make_my_tracks},
    {HomeScreen::MY_DEVICES, home_make_my_devices},
};

const HomeEntryRow* home_entry_row(const QString& name) {
    for (const HomeEntryRow& row : kHomeEntries) {
        if (row.name == name) return &row;
    }
    return nullptr;
}

}  // namespace

HomeScreen::HomeScreen(QQuickItem* parent) : ScreenBehavior(parent), upload_supported_(!is_ios()) {
    set_icon(QStringLiteral("account"));
    own_feed_ = new UserHomeFeed(this);
    feed_ = own_feed_;
    bind_feed(own_feed_);
    connect(this, &ScreenBehavior::settingsChanged, this, &HomeScreen::settings_changed);
    follow_services([this] {
        set_track_manager(services() ? services()->track_manager() : nullptr);
        set_velmor_connection(services() ? services()->connection() : nullptr);
    });
}

HomeScreen::~HomeScreen() {
    if (editor_build_) editor_build_->cancel();
}

// ---- Properties -----------------------------------------------------------------------------

void HomeScreen::set_upload_supported(bool on) {
    set_property(this, upload_supported_, on, &HomeScreen::upload_supportedChanged);
}

void HomeScreen::set_velmor_connection(VelmorConnection* connection) {
    if (connection == velmor_connection_) return;
    // A login that ends by any road (the menu, a refused token, the login state) takes its data
    // and its lists along: otherwise the next login would show them with the old connection.
    if (!connection) {
        reset_home_data();
        return;
    }
    velmor_connection_ = connection;
    emit velmor_connectionChanged();
    emit upload_supportedChanged();
    read_user_profile();
    read_account();
    if (feed_) feed_->set_velmor_connection(connection);
    load_feed_tracks();
    load_feed_events();
}

void HomeScreen::set_user_uri(const QString& uri) {
    if (uri == user_uri_) return;
    user_uri_ = uri;
    emit user_uriChanged();
    enter_entry(FEED);
    read_user_profile();
}

void HomeScreen::set_track_manager(TrackManager* manager) {
    if (manager == track_manager_) return;
    track_manager_ = manager;
    emit track_managerChanged();
    if (feed_) feed_->set_track_manager(manager);
    load_feed_tracks();
    load_feed_events();
}

void HomeScreen::set_account(std::optional<VelmorAccount> account) {
    account_ = std::move(account);
    emit accountChanged();
    if (!account_) return;
    const QString events = qtext(account_->events_uri);
    if (set_property(this, events_uri_, events, &HomeScreen::events_uriChanged)) load_feed_events();
}

void HomeScreen::set_user(std::optional<VelmorUser> user) {
    user_ = std::move(user);
    emit userChanged();
    if (user_) apply_user(*user_);
}

QVariant HomeScreen::friendship_list_variant() const {
    if (!friendship_list_) return {};
    QVariantList users;
    for (const auto& user : *friendship_list_) users.append(QVariant::fromValue(user));
    return users;
}

void HomeScreen::set_friendship_list(std::optional<std::vector<VelmorUser>> list) {
    friendship_list_ = std::move(list);
    emit friendship_listChanged();
}

void HomeScreen::settings_changed() {
    QString region = QStringLiteral("All");
    if (SystemSettings* s = settings(); s && s->user_prefs()) {
        guarded([&] {
            if (auto value = s->user_prefs()->get_pref("user_prefs", "region", std::string("All")))
                region = QString::fromStdString(*value);
        }, "HomeScreen");
    }
    set_property(this, preferred_region_, region, &HomeScreen::preferred_regionChanged);
    if (feed_) feed_->set_preferred_region(preferred_region_);
}

void HomeScreen::set_feed(UserHomeFeed* feed) {
    if (!feed || feed == feed_) return;
    if (feed_) disconnect(feed_, nullptr, this, nullptr);
    feed_ = feed;
    bind_feed(feed);
    feed->set_max_preview_items(max_preview_items());
    feed->set_preferred_region(preferred_region_);
    feed->set_user(user());
    feed->set_track_manager(track_manager_);
    feed->set_event_list(events_list_);
    feed->set_venue_list(tracks_list_);
    feed->set_velmor_connection(velmor_connection_);
    // The screen's own feed stands in only until the look gives one.
    if (own_feed_ && own_feed_ != feed) {
        own_feed_->setParentItem(nullptr);
        own_feed_->deleteLater();
        own_feed_.clear();
    }
    emit feedChanged();
}

void HomeScreen::bind_feed(UserHomeFeed* feed) {
    feed->set_max_preview_items(max_preview_items());
    connect(feed, &UserHomeFeed::on_event_selected, this, [this](const QString& uri) { emit on_event_selected(uri); });
    connect(feed, &UserHomeFeed::on_user_selected, this, [this](const QString& uri) { emit on_user_selected(uri); });
    connect(feed, &UserHomeFeed::on_venue_selected, this, [this](const QString& uri) { emit on_venue_selected(uri); });
    connect(feed, &UserHomeFeed::on_eventdevice_selected, this,
            [this](const EventDeviceRow& record) { emit on_eventdevice_selected(QVariant::fromValue(record)); });
    connect(feed, &UserHomeFeed::on_more_tracks, this, &HomeScreen::more_tracks);
    connect(feed, &UserHomeFeed::on_more_events, this, &HomeScreen::more_events);
    connect(feed, &UserHomeFeed::on_more_live, this, &HomeScreen::more_live);
    connect(feed, &UserHomeFeed::is_scrollingChanged, this, &HomeScreen::feed_scrolling_changed);
}

// ---- Reads ----------------------------------------------------------------------------------

void HomeScreen::read_user_profile() { read_user_profile_then({}); }

void HomeScreen::read_user_profile_then(std::function<void()> then) {
    if (user_uri_.isEmpty() || !velmor_connection_) return;
    QPointer<HomeScreen> self(this);
    const int login = login_generation_;
    guarded([&] {
        make_user_get(velmor_connection_->token_holder(), user_uri_.toStdString(), {},
                      {.success_callback =
                           [self, login, then = std::move(then)](const VelmorUser& user) {
                               if (!self || login != self->login_generation_) return;
                               self->set_user(user);
                               set_property(self.data(), self->friendships_uri_, qtext(user.friendships_uri),
                                            &HomeScreen::friendships_uriChanged);
                               if (set_property(self.data(), self->venues_uri_, qtext(user.venues_uri),
                                                &HomeScreen::venues_uriChanged))
                                   self->load_feed_tracks();
                               if (then) then();
                           },
                       .failure_callback =
                           [self](const std::string& type, const Json& result, RequestData&) {
                               log_warning("HomeScreen: User failure {} {}", type, result.dump());
                               uix::toast(QStringLiteral("Error updating user profile"), uix::Toast::kDefaultDuration,
                                          self ? self->window() : nullptr);
                           }});
    }, "HomeScreen");
}

void HomeScreen::read_account() {
    if (!velmor_connection_) return;
    QPointer<HomeScreen> self(this);
    const int login = login_generation_;
    AccountGetOptions options;
    options.expand = true;
    guarded([&] {
        make_account_get(velmor_connection_->token_holder(), options,
                         {.success_callback =
                              [self, login](const VelmorAccount& account) {
                                  if (self && login == self->login_generation_) self->set_account(account);
                              },
                          .failure_callback =
                              [](const std::string& type, const Json& result, RequestData&) {
                                  log_warning("HomeScreen: Account failure {} {}", type, result.dump());
                              }});
    }, "HomeScreen");
}

QString HomeScreen::image_key(const QString& address) {
    if (address.isEmpty()) return {};
    const QUrl url(address);
    if (!url.scheme().isEmpty() || !url.host().isEmpty())
        return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
    return address;
}

void HomeScreen::apply_user(const VelmorUser& user) {
    const QString avatar = qtext(user.avatar_url);
    const QString profile = qtext(user.profile_image_url);
    bool header = false;
    if (force_image_update_ || image_key(avatar) != avatar_key_ || avatar_url_.isEmpty()) {
        avatar_key_ = image_key(avatar);
        avatar_url_ = screens::user_avatar_url(avatar);
        header = true;
    }
    if (force_image_update_ || image_key(profile) != profile_image_key_ || profile_image_url_.isEmpty()) {
        profile_image_key_ = image_key(profile);
        profile_image_url_ = screens::user_profile_image_url(profile);
        header = true;
    }
    force_image_update_ = false;
    QString name = qtext(user.name);
    if (name.isEmpty()) name = qtext(user.username);
    if (name != username_) {
        username_ = name;
        header = true;
    }
    if (header) emit headerChanged();
    if (feed_) feed_->set_user(QVariant::fromValue(user));
    if (profile_editor_) profile_editor_->set_user_record(user);
    read_friendships();
}

void HomeScreen::read_friendships() {
    if (!velmor_connection_ || !user_ || !user_->friendships_uri || user_->friendships_uri->empty()) return;
    const QString address = QString::fromStdString(*user_->friendships_uri);
    // One read at a time per address: the 5 s profile reads would otherwise pile up reads of
    // every page.
    if (address == friendships_reading_) return;
    friendships_reading_ = address;
    const int generation = ++friendships_generation_;
    guarded([&] { read_friendships_page(address.toStdString(), generation, std::make_shared<std::vector<VelmorUser>>()); },
            "HomeScreen");
}

void HomeScreen::read_friendships_page(const std::string& address, int generation,
                                       std::shared_ptr<std::vector<VelmorUser>> gathered) {
    if (!velmor_connection_) return;
    QPointer<HomeScreen> self(this);
    make_friendships_get(
        velmor_connection_->token_holder(), address, {},
        {.success_callback =
             [self, generation, gathered](const VelmorPagedResponse<VelmorUser>& page) {
                 if (!self || generation != self->friendships_generation_) return;
                 gathered->insert(gathered->end(), page.payload.begin(), page.payload.end());
                 if (page.next_uri && !page.payload.empty()) {
                     guarded([&] { self->read_friendships_page(*page.next_uri, generation, gathered); }, "HomeScreen");
                     return;
                 }
                 // The whole list replaces the old one at once: observers never see a half-read list.
                 self->friendships_reading_.clear();
                 self->set_friendship_list(std::move(*gathered));
                 self->reload_following();
             },
         .failure_callback =
             [self, generation](const std::string& type, const Json& result, RequestData&) {
                 log_warning("HomeScreen: friendships failure {} {}", type, result.dump());
                 if (self && generation == self->friendships_generation_) self->friendships_reading_.clear();
             }});
}

void HomeScreen::load_feed_events() {
    if (!velmor_connection_ || events_uri_.isEmpty() || !track_manager_) return;
    const int generation = ++events_generation_;
    guarded([&] { read_events_page(events_uri_.toStdString(), generation, std::make_shared<std::vector<VelmorEvent>>()); },
            "HomeScreen");
}

void HomeScreen::read_events_page(const std::string& address, int generation,
                                  std::shared_ptr<std::vector<VelmorEvent>> kept) {
    if (!velmor_connection_) return;
    EventsListOptions options;
    options.endpoint = address;
    options.per_page = EVENTS_PAGE_SIZE;
    QPointer<HomeScreen> self(this);
    make_events_get(
        velmor_connection_->token_holder(), options,
        {.success_callback =
             [self, generation, kept](const VelmorPagedResponse<VelmorEvent>& page) {
                 if (!self || generation != self->events_generation_) return;
                 const QDateTime from = self->filter_from_date_.toUTC();
                 const QDateTime to = self->filter_to_date_.toUTC();
                 bool skipped_by_from = false;
                 for (const auto& event : page.payload) {
                     const QDateTime start = home_event_start(event);
                     if (from.isValid() && start.isValid() && start <= from) {
                         skipped_by_from = true;
                         continue;
                     }
                     if (to.isValid() && start.isValid() && start >= to) continue;
                     kept->push_back(event);
                 }
                 const bool short_of_items = kept->size() < static_cast<std::size_t>(self->max_preview_items());
                 if (page.next_uri && !page.payload.empty() && !skipped_by_from && short_of_items) {
                     guarded([&] { self->read_events_page(*page.next_uri, generation, kept); }, "HomeScreen");
                     return;
                 }
                 self->events_list_ = *kept;
                 if (self->feed_) self->feed_->set_event_list(*kept);
             },
         .failure_callback =
             [self](const std::string& type, const Json& result, RequestData&) {
                 log_warning("Events failure {} {}", type, result.dump());
                 uix::toast(QStringLiteral("There was an error loading Events"), uix::Toast::kDefaultDuration,
                            self ? self->window() : nullptr);
             }});
}

void HomeScreen::load_feed_tracks() {
    if (!velmor_connection_ || venues_uri_.isEmpty() || !track_manager_) return;
    const int generation = ++tracks_generation_;
    guarded([&] { read_venues_page(venues_uri_.toStdString(), generation, std::make_shared<std::vector<VelmorVenue>>()); },
            "HomeScreen");
}

void HomeScreen::read_venues_page(const std::string& address, int generation,
                                  std::shared_ptr<std::vector<VelmorVenue>> kept) {
    if (!velmor_connection_) return;
    QPointer<HomeScreen> self(this);
    make_venues_get(
        velmor_connection_->token_holder(), address, {},
        {.success_callback =
             [self, generation, kept](const VelmorPagedResponse<VelmorVenue>& page) {
                 if (!self || generation != self->tracks_generation_ || !self->track_manager_) return;
                 // Each venue's track, looked up without blocking; the venues keep their order.
                 struct Pending {
                     std::vector<VelmorVenue> venues;
                     std::vector<TrackPtr> found;
                     std::size_t left = 0;
                 };
                 auto pending = std::make_shared<Pending>();
                 pending->venues = page.payload;
                 pending->found.resize(page.payload.size());
                 pending->left = page.payload.size();
                 const std::optional<std::string> next = page.payload.empty() ? std::nullopt : page.next_uri;
                 auto page_done = [self, generation, kept, pending, next] {
                     if (!self || generation != self->tracks_generation_) return;
                     for (std::size_t i = 0; i < pending->venues.size(); ++i) {
                         if (pending->found[i]) kept->push_back(pending->venues[i]);
                     }
                     if (next && kept->size() < static_cast<std::size_t>(self->max_preview_items())) {
                         guarded([&] { self->read_venues_page(*next, generation, kept); }, "HomeScreen");
                         return;
                     }
                     self->tracks_list_ = *kept;
                     if (self->feed_) self->feed_->set_venue_list(*kept);
                 };
                 if (pending->venues.empty()) {
                     page_done();
                     return;
                 }
                 for (std::size_t i = 0; i < pending->venues.size(); ++i) {
                     self->track_manager_->fetch_track_by_venue_uri(pending->venues[i].uri.value_or(""),
                                                                    [pending, i, page_done](TrackPtr track) {
                                                                        pending->found[i] = std::move(track);
                                                                        if (--pending->left == 0) page_done();
                                                                    });
                 }
             },
         .failure_callback =
             [self](const std::string& type, const Json& result, RequestData&) {
                 log_warning("Venues failure {} {}", type, result.dump());
                 uix::toast(QStringLiteral("There was an error loading Tracks"), uix::Toast::kDefaultDuration,
                            self ? self->window() : nullptr);
             }});
}

// ---- Follow list ----------------------------------------------------------------------------

QString HomeScreen::follow_id(const VelmorUser& user) {
    if (!user.account_id.is_null()) return QString::fromStdString(id_text(user.account_id));
    return QString::fromStdString(id_text(user.user_id));
}

void HomeScreen::add_user_to_friendship_list(const VelmorUser& user) {
    if (!friendship_list_) friendship_list_ = std::vector<VelmorUser>{};
    const QString id = follow_id(user);
    for (const auto& listed : *friendship_list_) {
        if (follow_id(listed) == id) {
            log_warning("HomeScreen: Friend already present for {}", qtext(user.uri));
            return;
        }
    }
    friendship_list_->insert(friendship_list_->begin(), user);
    emit friendship_listChanged();
    reload_following();
}

void HomeScreen::remove_user_from_friendship_list(const VelmorUser& user) {
    const QString id = follow_id(user);
    if (friendship_list_) {
        for (auto it = friendship_list_->begin(); it != friendship_list_->end(); ++it) {
            if (follow_id(*it) != id) continue;
            friendship_list_->erase(it);
            emit friendship_listChanged();
            reload_following();
            return;
        }
    }
    log_warning("HomeScreen: could not remove friendship, not in friendship list: {}", qtext(user.uri));
}

QVariant HomeScreen::check_user_is_friend(const QString& id) const {
    if (!friendship_list_) return {};
    for (const auto& listed : *friendship_list_) {
        if (follow_id(listed) == id) return listed.friendship_uri ? QVariant(qtext(listed.friendship_uri)) : QVariant();
    }
    return {};
}

void HomeScreen::reload_following() {
    if (auto* following = qobject_cast<UserListView*>(tab_content(FOLLOWING))) following->reload();
}

// ---- Navigation -----------------------------------------------------------------------------

void HomeScreen::set_current_entry(const QString& name) {
    set_property(this, current_entry_, name, &HomeScreen::current_entryChanged);
}

void HomeScreen::enter_entry(const QString& name) {
    if (name == FEED || name == QLatin1String("HOME")) {
        set_current_entry(FEED);
        return;
    }
    if (!home_entry_row(name)) {
        log_warning("HomeScreen: no entry {}", name);
        return;
    }
    ListViewBase* content = tab_content(name);
    if (!content) content = build_tab_content(name);
    if (content) content->request_attr_ev();
    set_current_entry(name);
}

void HomeScreen::set_tab_host(const QString& name, QQuickItem* host) {
    tab_hosts_[name] = host;
    if (QQuickItem* content = tab_content(name)) place_in_host(content, host);
}

ListViewBase* HomeScreen::tab_content(const QString& name) const {
    const auto it = tab_contents_.find(name);
    return it == tab_contents_.end() ? nullptr : it->second.data();
}

void HomeScreen::place_in_host(QQuickItem* content, QQuickItem* host) {
    if (!content || !host) return;
    content->setParentItem(host);
    content->setPosition({0, 0});
    content->setSize(host->size());
    disconnect(host, nullptr, content, nullptr);
    connect(host, &QQuickItem::widthChanged, content, [content, host] { content->setWidth(host->width()); });
    connect(host, &QQuickItem::heightChanged, content, [content, host] { content->setHeight(host->height()); });
}

ListViewBase* HomeScreen::build_tab_content(const QString& name) {
    QQuickItem* host = tab_hosts_.count(name) ? tab_hosts_[name].data() : nullptr;
    QQuickItem* parent = host ? host : static_cast<QQuickItem*>(this);
    const HomeEntryRow* row = home_entry_row(name);
    ListViewBase* content = row ? row->make(*this, parent) : nullptr;
    if (!content) {
        log_error("HomeScreen: the {} content could not be built", name);
        return nullptr;
    }
    content->setObjectName(name);
    tab_contents_[name] = content;
    if (host) place_in_host(content, host);
    else content->setVisible(false);
    return content;
}

// ---- More links -----------------------------------------------------------------------------

void HomeScreen::more_tracks() {
    if (tracks_list_ && !tracks_list_->empty()) enter_entry(MY_TRACKS);
    else emit on_view_events(QStringLiteral("recent"));
}

void HomeScreen::more_events() {
    if (events_list_ && !events_list_->empty()) enter_entry(MY_EVENTS);
    else emit on_view_events(QStringLiteral("recent"));
}

void HomeScreen::more_live() { emit on_view_events(QStringLiteral("live")); }

// ---- Header ---------------------------------------------------------------------------------

void HomeScreen::set_header_collapsed(bool on) {
    set_property(this, header_collapsed_, on, &HomeScreen::header_collapsedChanged);
}

void HomeScreen::feed_scrolling_changed() {
    if (touch_held_ || !feed_ || !feed_->list()) return;
    set_header_collapsed(feed_->list()->is_scrolling());
}

void HomeScreen::touch_down() {
    touch_held_ = true;
    emit header_animation_cancelled();
}

void HomeScreen::touch_up() {
    touch_held_ = false;
    if (feed_ && feed_->list()) set_header_collapsed(feed_->list()->is_scrolling());
}

// ---- User menu and dialogs ------------------------------------------------------------------

QVariantList HomeScreen::user_menu_rows() const {
    QVariantList rows;
    const std::pair<const char*, const char*> entries[] = {
        {"Edit profile", "account-edit"}, {"Log out", "logout"}, {"App information", "information-outline"}};
    for (const auto& [label, icon] : entries) {
        rows.append(QVariantMap{{"viewclass", QStringLiteral("HorizontalIconButton")},
                                {"label_text", QString::fromLatin1(label)},
                                {"icon", QString::fromLatin1(icon)},
                                {"height", 50},
                                {"padding", 25}});
    }
    return rows;
}

void HomeScreen::open_user_menu() {
    if (!velmor_connection_) return;
    if (editor_build_) editor_build_->cancel();
    editor_build_ = Clock::instance().schedule_once(this, EDITOR_BUILD_DELAY, [this] { build_profile_editor(); });
    emit user_menu_requested();
}

void HomeScreen::choose_menu_item(const QString& label) {
    if (label == QLatin1String("Edit profile")) {
        edit_profile();
    } else if (label == QLatin1String("Log out")) {
        reset_home_data();
        emit on_logout();
    } else if (label == QLatin1String("App information")) {
        build_app_info_dialog();
        if (app_info_dialog_) app_info_dialog_->open();
    } else {
        log_warning("HomeScreen: no menu entry {}", label);
    }
}

void HomeScreen::edit_profile() {
    build_profile_editor();
    // The editor opens on the profile as the service has it now.
    QPointer<HomeScreen> self(this);
    read_user_profile_then([self] {
        if (self) self->open_profile_editor();
    });
}

void HomeScreen::build_profile_editor() {
    if (profile_editor_) return;
    QQmlEngine* engine = qmlEngine(this);
    if (!engine || !window()) {
        log_warning("HomeScreen: no window for the profile editor");
        return;
    }
    auto* editor = uix::make_with_look<UserProfileEditor, uix::NoBareType>(engine, QStringLiteral("Velmor.Screens"),
                                                                           QStringLiteral("UserProfileEditor"));
    if (!editor) {
        log_warning("HomeScreen: the profile editor UserProfileEditor is not available");
        return;
    }
    profile_editor_ = editor;
    connect(editor, &UserProfileEditor::on_user_updated, this, &HomeScreen::profile_updated);
    if (user_) editor->set_user_record(*user_);
    QPointer<UserProfileEditor> target(editor);
    uix::EditorOptions options;
    options.size = {500, 600};
    options.auto_show = false;
    profile_editor_dialog_ = uix::editor_popup(QStringLiteral("Edit public profile"), editor,
                                               [target](uix::ResponsiveDialog* dialog, bool ok) {
                                                   if (target) target->update_user_data(dialog, ok);
                                               },
                                               options, window());
    if (profile_editor_dialog_) profile_editor_dialog_->set_auto_delete(false);
}

UserProfileEditor* HomeScreen::profile_editor() const { return profile_editor_; }
VelmorEventsBrowser* HomeScreen::events_browser() const { return events_browser_; }

void HomeScreen::open_profile_editor() {
    build_profile_editor();
    if (!profile_editor_) return;
    UserProfileEditor* editor = profile_editor_;
    editor->set_settings(settings());
    if (user_) editor->set_user_record(*user_);
    editor->set_user_uri(user_uri_);
    editor->set_velmor_connection(velmor_connection_);
    editor->reset_popup_data();
    editor->set_popup_state(QStringLiteral("open"));
    if (profile_editor_dialog_) profile_editor_dialog_->open();
}

void HomeScreen::profile_updated() {
    force_image_update_ = true;
    read_user_profile();
}

void HomeScreen::build_app_info_dialog() {
    if (app_info_dialog_) return;
    QQmlEngine* engine = qmlEngine(this);
    if (!engine || !window()) {
        log_warning("HomeScreen: no window for the application information");
        return;
    }
    QQuickItem* info = uix::create_qml_item(*engine, QStringLiteral("Velmor.Screens"), QStringLiteral("VelmorAppInfo"), nullptr);
    if (!info) {
        log_warning("HomeScreen: the application information VelmorAppInfo is not available");
        return;
    }
    QPointer<HomeScreen> self(this);
    app_info_dialog_ = uix::create_dialog({.size = {300, 400},
                                           .content = info,
                                           .buttons = {{QStringLiteral("CLOSE"),
                                                        [self](QQuickItem*) {
                                                            if (self && self->app_info_dialog_) self->app_info_dialog_->dismiss();
                                                        }}}},
                                          window());
}

void HomeScreen::build_events_browser() {
    if (events_browser_dialog_) return;
    QQmlEngine* engine = qmlEngine(this);
    if (!engine || !window()) {
        log_warning("HomeScreen: no window for the events browser");
        return;
    }
    auto* browser = uix::make_with_look<VelmorEventsBrowser, uix::NoBareType>(engine, QStringLiteral("Velmor.Screens"),
                                                                              QStringLiteral("VelmorEventsBrowser"));
    if (!browser) {
        log_warning("HomeScreen: the events browser VelmorEventsBrowser is not available");
        return;
    }
    events_browser_ = browser;
    browser->set_velmor_connection(velmor_connection_);
    browser->set_settings(settings());
    browser->set_track_manager(track_manager_);
    connect(browser, &VelmorEventsBrowser::on_eventdevice_selected, this,
            [this](const QVariant& record) { emit on_eventdevice_selected(record); });
    QPointer<HomeScreen> self(this);
    events_browser_dialog_ = uix::create_dialog({.size = {600, 800},
                                                 .content = browser,
                                                 .buttons = {{QStringLiteral("CLOSE"),
                                                              [self](QQuickItem*) {
                                                                  if (self && self->events_browser_dialog_)
                                                                      self->events_browser_dialog_->dismiss();
                                                              }}}},
                                                window());
}

void HomeScreen::open_events_browser() {
    if (!upload_enabled()) return;
    build_events_browser();
    if (!events_browser_dialog_) return;
    events_browser_->update_user_data();
    events_browser_dialog_->open();
}

// ---- Logout ---------------------------------------------------------------------------------

void HomeScreen::reset_home_data() {
    // Answers still under way belong to the old login.
    ++login_generation_;
    ++friendships_generation_;
    ++events_generation_;
    ++tracks_generation_;
    friendships_reading_.clear();
    if (editor_build_) editor_build_->cancel();

    velmor_connection_.clear();
    emit velmor_connectionChanged();
    emit upload_supportedChanged();
    user_uri_.clear();
    emit user_uriChanged();
    user_.reset();
    emit userChanged();
    account_.reset();
    emit accountChanged();
    friendships_uri_.clear();
    emit friendships_uriChanged();
    events_uri_.clear();
    emit events_uriChanged();
    venues_uri_.clear();
    emit venues_uriChanged();
    events_list_.reset();
    tracks_list_.reset();
    set_friendship_list(std::nullopt);
    preferred_region_.clear();
    emit preferred_regionChanged();
    filter_from_date_ = {};
    filter_to_date_ = {};
    emit filtersChanged();
    username_.clear();
    avatar_url_.clear();
    profile_image_url_.clear();
    avatar_key_.clear();
    profile_image_key_.clear();
    emit headerChanged();

    // What was built for this login goes, so that the next one builds it anew.
    for (auto& [name, content] : tab_contents_) {
        if (!content) continue;
        content->setParentItem(nullptr);
        content->deleteLater();
    }
    tab_contents_.clear();
    if (events_browser_dialog_) events_browser_dialog_->deleteLater();
    if (events_browser_) events_browser_->deleteLater();
    events_browser_dialog_.clear();
    events_browser_.clear();
    set_current_entry(FEED);

    if (feed_) {
        feed_->set_velmor_connection(nullptr);
        feed_->set_event_list(std::nullopt);
        feed_->set_venue_list(std::nullopt);
        feed_->set_user({});
    }
}

}  // namespace velmor::screens

namespace velmor::screens {

MadeScreen make_home_screen(const ScreenMaking& making) {
    auto* screen = make_screen<HomeScreen>(making.engine, "HomeScreen", making.parent, making.services);
    const QPointer<HomeScreen> held(screen);
    return {.screen = screen,
            .show = [held](const QString& uri) {
                if (held) held->set_user_uri(uri);
            },
            .refresh = [held] {
                if (held) held->read_user_profile();
            }};
}

}  // namespace velmor::screens
