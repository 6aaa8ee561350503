/*
 * Turns a screen key into a visible tab, using a table of rows that tells how to make each screen,
 * where it goes, which of its events to connect and which value it shows. The handlers for a
 * chosen event, venue, other user or device first store and signal the address, then call
 * _load_screen: an existing screen takes the address from the signal, a new one from the builder
 * arguments. The tab to switch to and the screen itself are kept in two maps of weak pointers, so
 * a destroyed one reads as null. The tab panel must be set before init(), which leaves the login
 * or wizard work to later frames.
 */
#include "screens/app_main_frame.h"

#include "core/log.h"
#include "core/prefs.h"
#include "core/system_settings.h"
#include "screens/dashboard_screen_container.h"
#include "screens/home/home_screen.h"
#include "screens/lists/record_rows.h"
#include "screens/seams/help_texts.h"
#include "screens/login_flow.h"
#include "screens/app_screen_factory.h"
#include "screens/seams/setup_view_base.h"
#include "uix/qml_factory.h"
#include "uix/tabs/fixed_md_tabs.h"

#include <QQmlEngine>

#include <QGuiApplication>
#include <QScreen>

namespace velmor::screens {

namespace {

// These strings are the lookup keys into the screen table and into both screen maps, so they must
// match the keys of the rows exactly.
const QString kHome = QStringLiteral("HOME");
const QString kEvents = QStringLiteral("EVENTS");
const QString kTracks = QStringLiteral("TRACKS");
const QString kEvent = QStringLiteral("EVENT");
const QString kUser = QStringLiteral("USER");
const QString kDashboard = QStringLiteral("DASHBOARD");

// The address of the chosen competitor: its row's record, or an address as it is.
QString record_uri(const QVariant& record) {
    // The exact row type is tested first, because the address of a row comes from its uri() and
    // not from a string conversion.
    if (record.metaType() == QMetaType::fromType<EventDeviceRow>()) return record.value<EventDeviceRow>().uri();
    // A record that cannot become a string is only logged. The function then returns an empty
    // string and the choice still goes on, so callers must cope with an empty address.
    if (!record.canConvert<QString>())
        log_warning("AppMainFrame: a competitor was chosen as a {}, which names no address", record.typeName() ? record.typeName() : "null");
    return record.toString();
}

}  // namespace

// The services object is a QObject child of the frame and is deleted with it. It holds the
// connection, API client and live stream itself, so the frame's setters write there and the
// frame's own change signals fire only by being forwarded here.
AppMainFrame::AppMainFrame(QQuickItem* parent) : QQuickItem(parent), screen_services_(new ScreenServices(this)) {
    connect(screen_services_, &ScreenServices::connectionChanged, this, &AppMainFrame::velmor_connectionChanged);
    connect(screen_services_, &ScreenServices::velmorChanged, this, &AppMainFrame::velmorChanged);
    connect(screen_services_, &ScreenServices::livestreamChanged, this, &AppMainFrame::livestreamChanged);
}

AppMainFrame::~AppMainFrame() {
    if (home_refresh_) home_refresh_->cancel();
}

// Side effect: listens to the panel's tab switches.
void AppMainFrame::set_tab_panel(uix::FixedMDTabs* tabs) {
    if (tabs == tabs_) return;
    // Without this the old panel's tab switches would go on starting and stopping the home refresh
    // and building screens.
    if (tabs_) disconnect(tabs_, nullptr, this, nullptr);
    tabs_ = tabs;
    if (tabs_) connect(tabs_, &uix::FixedMDTabs::on_tab_switch, this, &AppMainFrame::on_tab_switch);
    emit tab_panelChanged();
}

void AppMainFrame::init(const FrameParams& params, ShellServices services) {
    if (initialised_) return;
    // This return comes before initialised_ is set, so init() can be called again once a panel is
    // there. After a successful run further calls do nothing.
    if (!tabs_) {
        log_error("AppMainFrame: no tab panel to build into");
        return;
    }
    initialised_ = true;
    params_ = params;
    screen_services_->set_track_manager(params_.track_manager);
    services_ = std::move(services);
    // Every missing service is filled before the first use, because the code below calls screens,
    // login, setup and help without a null check. The tile source has no placeholder and may stay
    // null.
    if (!services_.screens) services_.screens = std::make_shared<PlaceholderScreenFactory>();
    if (!services_.login) services_.login = std::make_shared<PlaceholderLoginFlow>();
    if (!services_.setup) services_.setup = std::make_shared<PlaceholderSetupViewFactory>();
    if (!services_.help) services_.help = std::make_shared<HelpTextsSeam>();

    // 1. No last screen; the built screens start with the home screen.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dp = 1.0;
    // Scale against 96 dots per inch: a screen reporting 144 gives 144 / 96 = 1.5, and no screen
    // gives 1.0. Both factors are used only in the log line below.
    const double sp = screen ? QGuiApplication::primaryScreen()->logicalDotsPerInch() / 96.0 : 1.0;
    // 2.
    log_info("AppMainFrame: startup. dp={}, sp={}", dp, sp);
    // 3. (the screens' data folder is part of the resources already)
    // 4. The help texts read the settings class-wide.
    services_.help->set_settings(params_.settings);

    // The fixed tabs: the home screen, then the Events and Tracks pages.
    if (const ScreenRow* row = services_.screens->row(kHome)) {
        // home_ is still null during this call, so the home screen is made with a null home
        // pointer, while later screens are handed the finished home screen.
        const MadeScreen made = make_from_row(*row, tabs_);
        home_ = made.screen;
        if (home_) {
            // on_tab_switch recognises the home tab by this icon name, so changing it here alone
            // would stop the profile refresh from starting on a tab switch.
            home_->set_icon(QStringLiteral("account"));
            tabs_->add_widget(home_, 0);
            screens_[kHome] = home_.data();
            screen_of_[kHome] = home_;
            home_refresh_call_ = made.refresh;
            // No builder arguments exist at start. A row that follows the signed-in user still
            // gets its first value, taken from user_uri_, which may be empty before login.
            follow_request(*row, made, {});
            connect_screen_events(home_, row->events);
        }
    }
    events_page_ = new uix::FixedMDTabsBase(tabs_);
    // on_tab_switch compares the tab text with this word and with "Tracks" to decide which page to
    // fill, so a renamed or translated title must be changed there too.
    events_page_->set_title(QStringLiteral("Events"));
    events_page_->setObjectName(QStringLiteral("events_page"));
    tabs_->add_widget(events_page_, 0);
    tracks_page_ = new uix::FixedMDTabsBase(tabs_);
    tracks_page_->set_title(QStringLiteral("Tracks"));
    tracks_page_->setObjectName(QStringLiteral("tracks_page"));
    tabs_->add_widget(tracks_page_, 0);
    update_app_padding();

    // 5. The home-profile refresh runs while the home tab is shown (it is shown at start).
    if (tabs_->current_tab() == home_.data()) start_home_refresh();

    // 6. The catalogues start on the next frame.
    Clock::instance().next_frame(this, [this] { services_.login->init_data(*this); });

    // 7. The wizard or the login check, decided on the loaded preference file: before the file
    // is merged the store answers the defaults, and setup_enabled would read true on every
    // start.
    UserPrefs* prefs = params_.settings ? params_.settings->user_prefs() : nullptr;
    // Without settings or preferences there is nothing to wait for, and the decision is made at
    // once.
    if (prefs && !prefs->is_loaded()) {
        // The handler has to disconnect itself, but its connection handle exists only after
        // connect() returns, hence the shared holder. Running once matters: a second loaded signal
        // would otherwise start the wizard or the login check again.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = connect(prefs, &UserPrefs::loaded, this, [this, connection] {
            disconnect(*connection);
            decide_setup_or_login();
        });
    } else {
        decide_setup_or_login();
    }
}

void AppMainFrame::decide_setup_or_login() {
    if (_should_do_setup()) {
        Clock::instance().next_frame(this, [this] { _do_setup(); });
    } else {
        Clock::instance().next_frame(this, [this] { services_.login->check_login(*this); });
    }
}

// The events value is a set of bits and each bit is tested on its own, so one screen can have
// several handlers. A signal whose bit is not set in the row is not connected and has no effect on
// the frame.
void AppMainFrame::connect_screen_events(ScreenBehavior* screen, unsigned events) {
    if (events & EventSelected)
        connect(screen, &ScreenBehavior::on_event_selected, this, [this](const QString& uri) { _event_selected(uri); });
    if (events & VenueSelected) connect(screen, &ScreenBehavior::on_venue_selected, this, &AppMainFrame::_venue_selected);
    if (events & UserSelected) connect(screen, &ScreenBehavior::on_user_selected, this, &AppMainFrame::_user_selected);
    if (events & EventdeviceSelected)
        connect(screen, &ScreenBehavior::on_eventdevice_selected, this, &AppMainFrame::_eventdevice_selected);
    // The dashboard's device choice carries the address of the device's user.
    if (events & EventdeviceUser)
        connect(screen, &ScreenBehavior::on_eventdevice_selected, this,
                [this](const QVariant& user_uri) { _user_selected(user_uri.toString()); });
    if (events & ViewEvents) connect(screen, &ScreenBehavior::on_view_events, this, &AppMainFrame::_view_events);
    if (events & ViewTracks) connect(screen, &ScreenBehavior::on_view_tracks, this, &AppMainFrame::_view_tracks);
    if (events & Logout) connect(screen, &ScreenBehavior::on_logout, this, &AppMainFrame::_logout);
}

// The frame's value behind each request, the signal that tells of its change and the opening
// argument that carries it.
void AppMainFrame::follow_request(const ScreenRow& row, const MadeScreen& made, const QVariantMap& args) {
    // A screen made without a show function takes no request, so its row's request is ignored.
    if (!made.show || !made.screen) return;
    const auto follow = [&](auto changed, QString AppMainFrame::*value) {
        // The show function is copied because made belongs to the caller and is gone when the
        // signal fires. The member pointer is read at that moment, so the screen gets the current
        // value. With the screen as context, the connection ends when the screen is destroyed.
        connect(this, changed, made.screen, [this, show = made.show, value] { show(this->*value); });
    };
    // An argument that is present is shown even when its text is empty; one that is absent shows
    // nothing. A screen built by a tab tap has no arguments and so waits for the first change
    // signal.
    const auto apply = [&](const char* arg) {
        const QString name = QLatin1String(arg);
        if (args.contains(name)) made.show(args.value(name).toString());
    };
    switch (row.request) {
    case ScreenRequest::None: break;
    case ScreenRequest::SignedInUser:
        // The signed-in user is state of the frame and not a choice passed along, so the first
        // value comes from the member instead of the arguments.
        made.show(user_uri_);
        follow(&AppMainFrame::user_uriChanged, &AppMainFrame::user_uri_);
        break;
    case ScreenRequest::SelectedEvent:
        follow(&AppMainFrame::_selected_event_uriChanged, &AppMainFrame::selected_event_uri_);
        apply("event_uri");
        break;
    case ScreenRequest::SelectedUser:
        follow(&AppMainFrame::_selected_user_uriChanged, &AppMainFrame::selected_user_uri_);
        apply("user_uri");
        break;
    case ScreenRequest::SelectedVenue: {
        follow(&AppMainFrame::_selected_venue_uriChanged, &AppMainFrame::selected_venue_uri_);
        // An absent and an empty venue look the same here, and both lead to the default view if
        // the screen has one. This holds only for the first showing: a later change to an empty
        // venue is passed to show as it is.
        const QString venue = args.value(QStringLiteral("venue_uri")).toString();
        if (!venue.isEmpty()) made.show(venue);
        else if (made.show_default) made.show_default();
        break;
    }
    case ScreenRequest::EventsType:
        follow(&AppMainFrame::_view_events_typeChanged, &AppMainFrame::view_events_type_);
        apply("events_type");
        break;
    case ScreenRequest::SelectedEventdevice: {
        // An empty device address is skipped, so a new dashboard is not asked to show a device
        // that has no address.
        const QString first = args.value(QStringLiteral("eventdevice_uri")).toString();
        if (!first.isEmpty()) made.show(first);
        follow(&AppMainFrame::_selected_eventdevice_uriChanged, &AppMainFrame::selected_eventdevice_uri_);
        break;
    }
    }
}

// ---- Screen builders ------------------------------------------------------------------------

MadeScreen AppMainFrame::make_from_row(const ScreenRow& row, QQuickItem* parent) {
    const ScreenMaking making{.engine = qmlEngine(this),
                              .parent = parent,
                              .services = screen_services_,
                              .settings = params_.settings,
                              .preset_manager = params_.preset_manager,
                              .tile_source = services_.tile_source,
                              .home = qobject_cast<HomeScreen*>(home_.data())};
    MadeScreen made = row.make(making);
    // The empty result has neither screen nor functions, so callers need to test only the screen
    // pointer.
    if (!made.screen) {
        log_error("AppMainFrame: the {} screen could not be built", row.key);
        return {};
    }
    made.screen->set_settings(params_.settings);
    // The row's title is a fallback and does not replace a title the screen has set for itself.
    if (!row.title.isEmpty() && made.screen->title().isEmpty()) made.screen->set_title(row.title);
    return made;
}

// A screen inside a fixed page fills it.
static void fill_page(ScreenBehavior* screen, QQuickItem* page) {
    screen->setParentItem(page);
    screen->setPosition({0, 0});
    // The size is copied once here because the two signals below report only later changes. They
    // use the screen as context, so they stop when the screen goes, even if the page lives on.
    screen->setSize(page->size());
    QObject::connect(page, &QQuickItem::widthChanged, screen, [screen, page] { screen->setWidth(page->width()); });
    QObject::connect(page, &QQuickItem::heightChanged, screen, [screen, page] { screen->setHeight(page->height()); });
}

ScreenBehavior* AppMainFrame::build(const ScreenRow& row, const QVariantMap& args, QQuickItem* parent) {
    // A dashboard row yields a container first, and its events and request are connected only once
    // the inner screen exists.
    if (row.place == ScreenPlace::DashboardTab) return build_dashboard(row, args, parent);
    const MadeScreen made = make_from_row(row, parent);
    if (!made.screen) return nullptr;
    if (row.place == ScreenPlace::EventsPage || row.place == ScreenPlace::TracksPage) fill_page(made.screen, parent);
    connect_screen_events(made.screen, row.events);
    follow_request(row, made, args);
    return made.screen;
}

ScreenBehavior* AppMainFrame::build_dashboard(const ScreenRow& row, const QVariantMap& args, QQuickItem* parent) {
    DashboardScreenContainer* container = uix::make_with_look<DashboardScreenContainer>(
        qmlEngine(this), QStringLiteral("Velmor.Screens"), QStringLiteral("DashboardScreenContainer"), parent);
    container->setParent(parent);
    container->setObjectName(QStringLiteral("dashboard_container"));
    container->set_settings(params_.settings);
    // The row and arguments are captured by copy, since this runs after the caller's references
    // have ended. The check for an existing dashboard screen makes a repeated signal harmless:
    // without it a second screen would be built and connected.
    connect(container, &DashboardScreenContainer::on_dashboard_container_initialized, this,
            [this, container, row, args] {
                if (container->dashboard_screen()) return;
                build_dashboard_screen(row, container, args);
            });
    return container;
}

void AppMainFrame::build_dashboard_screen(const ScreenRow& row, DashboardScreenContainer* container,
                                          const QVariantMap& args) {
    const MadeScreen made = make_from_row(row, container);
    if (!made.screen) return;
    // Events are connected before the request is followed, so a selection signal the screen sends
    // while showing its first value is already handled.
    connect_screen_events(made.screen, row.events);
    container->set_dashboard_screen(made.screen);
    follow_request(row, made, args);
    // The page change that enters a new screen reaches the container, and this screen may not
    // exist yet at that time, so it is entered by hand.
    made.screen->enter();
}

// ---- Showing screens ------------------------------------------------------------------------

void AppMainFrame::_load_screen(const QString& key, int index, const QVariantMap& args) {
    load_screen(key, index, args, false);
}

// Serves both routing and tab taps. An existing screen is only switched to: args and index are
// ignored, and new values must already have reached it through the change signals. The index is
// also unused for a screen inside a fixed page, which adds no tab.
void AppMainFrame::load_screen(const QString& key, int index, const QVariantMap& args, bool from_tab_tap) {
    if (!tabs_) return;
    // 1. Build when needed, where the row places it.
    bool built_now = false;
    // The count is tested first because operator[] would add an empty entry for an unknown key. A
    // null pointer means the tab was destroyed, and it is then built again.
    if (!screens_.count(key) || !screens_[key]) {
        const ScreenRow* row = services_.screens->row(key);
        // The home screen is built in init() alone. If that failed, asking for it here ends in the
        // error and the shown tab stays.
        if (!row || row->place == ScreenPlace::HomeTab) {
            log_error("AppMainFrame: no screen {}", key);
            return;
        }
        const bool in_page = row->place == ScreenPlace::EventsPage || row->place == ScreenPlace::TracksPage;
        // For a row outside the two fixed pages this holds the Tracks page but is not used, as
        // in_page then makes the panel the parent.
        uix::FixedMDTabsBase* page = row->place == ScreenPlace::EventsPage ? events_page_.data() : tracks_page_.data();
        QQuickItem* parent = in_page ? static_cast<QQuickItem*>(page) : tabs_.data();
        if (!parent) return;
        ScreenBehavior* screen = build(*row, args, parent);
        if (!screen) return;
        // Every later change of the shown page tells this screen.
        connect(tabs_, &uix::FixedMDTabs::carousel_indexChanged, screen, [screen] { screen->enter(); });
        if (in_page) {
            screens_[key] = page;
        } else {
            // The change signal was connected above, before the tab is added and switched to, so a
            // new screen also hears of the page change that brings it into view.
            tabs_->add_widget(screen, index);
            screens_[key] = screen;
            ++screens_count_;
            emit _screens_countChanged();
        }
        // Filled before switch_tab below. If that switch fires on_tab_switch, built_screen()
        // already finds the screen and does not build a second one.
        screen_of_[key] = screen;
        built_now = true;
    }
    // 2. Show its page.
    uix::FixedMDTabsBase* tab = screens_[key];
    tabs_->switch_tab(tab);
    if (from_tab_tap) {
        // A tap on its tab showed the page before the screen was built, so the change of the
        // shown page that enters a screen came too early for this one.
        if (built_now && screen_of_[key]) screen_of_[key]->enter();
        return;
    }
    // 3. The screen shown last through the routing is left, unless it is the one shown now:
    // telling a screen it was left while it stays on show would leave it inactive in front of
    // the user.
    ScreenBehavior* screen = screen_of_[key];
    // Example: an event is opened by routing, the user taps Tracks, then a user profile is opened
    // by routing. The tap left last_screen_ on the event screen, so that screen is exited now.
    // Choosing another event while the event screen was last exits nothing.
    if (last_screen_ && last_screen_ != screen) last_screen_->exit();
    last_screen_ = screen;
}

int AppMainFrame::added_tab_index(const QString& key) const {
    if (!services_.screens) return 0;
    const QStringList keys = services_.screens->keys();
    int index = 0;
    // Counts the built tabs whose rows come after key. With rows EVENT, USER, DASHBOARD and the
    // last two built, EVENT gets 2, USER gets 1 and DASHBOARD gets 0. An unknown key gives indexOf
    // -1, so i starts at 0, the loop does not run and the result is 0.
    for (qsizetype i = keys.indexOf(key) + 1; i > 0 && i < keys.size(); ++i) {
        const ScreenRow* row = services_.screens->row(keys[i]);
        const bool added = row && (row->place == ScreenPlace::AddedTab || row->place == ScreenPlace::DashboardTab);
        // find() is used because operator[] would insert and is not allowed in a const method. A
        // tab that was destroyed keeps its entry with a null pointer and is not counted.
        const auto built = screens_.find(keys[i]);
        if (added && built != screens_.end() && built->second) ++index;
    }
    return index;
}

int AppMainFrame::event_tab_index() const { return added_tab_index(kEvent); }

int AppMainFrame::user_tab_index() const { return added_tab_index(kUser); }

// For the dashboard this is the container and not the screen inside it. A screen that was
// destroyed gives null, like one never built.
ScreenBehavior* AppMainFrame::built_screen(const QString& key) const {
    const auto it = screen_of_.find(key);
    return it == screen_of_.end() ? nullptr : it->second.data();
}

void AppMainFrame::on_tab_switch(uix::FixedMDTabs*, uix::FixedMDTabsBase* tab, uix::FixedMDTabsLabel*,
                                 const QString& tab_text) {
    if (!initialised_ || !tab) return;
    // The profile is read repeatedly only while the home tab is shown; a switch to any other tab
    // ends the timer.
    if (tab->icon() == QLatin1String("account")) start_home_refresh();
    else stop_home_refresh();
    if ((tab_text == QLatin1String("Events") || tab_text == QLatin1String("Tracks"))) {
        const QString key = tab_text == QLatin1String("Events") ? kEvents : kTracks;
        // A tapped page is filled on its first visit only. The tab-tap flag makes load_screen
        // enter the new screen directly and leave last_screen_ alone.
        if (!built_screen(key)) load_screen(key, 0, {}, true);
    }
}

// ---- Screen events --------------------------------------------------------------------------

void AppMainFrame::_event_selected(const QString& event_uri, bool) {
    // The order matters: a screen not built yet misses this signal and gets the address from the
    // arguments below. Loading first would make a new screen show the same event twice.
    set_selected_event_uri(event_uri);
    _load_screen(kEvent, event_tab_index(), {{QStringLiteral("event_uri"), event_uri}});
}

void AppMainFrame::_venue_selected(const QString& venue_uri) {
    set_selected_venue_uri(venue_uri);
    _load_screen(kTracks, 0, {{QStringLiteral("venue_uri"), venue_uri}});
}

bool AppMainFrame::is_own_account(const QString& user_uri) const {
    // The login flow keeps user_uri equal to the account's user address of the connection.
    return velmor_connection() && !user_uri_.isEmpty() && user_uri == user_uri_;
}

void AppMainFrame::_user_selected(const QString& user_uri) {
    if (is_own_account(user_uri)) {
        // The own account opens the home tab, and the selected user stays as it was, so an open
        // profile tab keeps its content.
        _load_screen(kHome);
        return;
    }
    set_selected_user_uri(user_uri);
    _load_screen(kUser, user_tab_index(), {{QStringLiteral("user_uri"), user_uri}});
}

void AppMainFrame::_eventdevice_selected(const QVariant& record) {
    const QString uri = record_uri(record);
    set_selected_eventdevice_uri(uri);
    _load_screen(kDashboard, added_tab_index(kDashboard), {{QStringLiteral("eventdevice_uri"), uri}});
}

void AppMainFrame::_view_events(const QString& events_type) {
    // Unlike the address setters this one signals only a real change, so asking for the same type
    // again just brings the existing screen forward.
    set_view_events_type(events_type);
    _load_screen(kEvents, 0, {{QStringLiteral("events_type"), events_type}});
}

// No argument is passed, so an existing screen keeps what it shows.
void AppMainFrame::_view_tracks() { _load_screen(kTracks); }

void AppMainFrame::_logout() {
    // The timer is stopped first so that it makes no further profile read once the login flow
    // begins the logout. It starts again at the next switch to the home tab.
    stop_home_refresh();
    services_.login->logout(*this);
}

// ---- Home-profile refresh -------------------------------------------------------------------

void AppMainFrame::start_home_refresh() {
    // Repeated switches to the home tab keep the running timer, so neither a second one is added
    // nor its period restarted. After a stop a new one is scheduled.
    if (home_refresh_ && home_refresh_->is_active()) return;
    home_refresh_ = Clock::instance().schedule_interval(this, FETCH_USER_DELAY, [this] {
        // Both are tested on each tick, as the home screen may be missing or destroyed and its row
        // may offer no refresh.
        if (home_ && home_refresh_call_) home_refresh_call_();
    });
}

void AppMainFrame::stop_home_refresh() {
    if (home_refresh_) home_refresh_->cancel();
}

bool AppMainFrame::home_refresh_active() const { return home_refresh_ && home_refresh_->is_active(); }

// ---- Setup wizard ---------------------------------------------------------------------------

bool AppMainFrame::_should_do_setup() const {
    UserPrefs* prefs = params_.settings ? params_.settings->user_prefs() : nullptr;
    if (!prefs) return true;
    try {
        // Doubtful cases answer true: no preferences, no stored value or a failed read all lead to
        // the wizard. It takes a readable false to go straight to the login check.
        return prefs->get_pref_bool("setup", "setup_enabled", true).value_or(true);
    } catch (const std::exception& e) {
        // No section "setup": the default.
        log_warning("AppMainFrame: setup preference unreadable: {}", e.what());
        return true;
    }
}

SetupViewBase* AppMainFrame::_build_setup_view() {
    SetupViewBase* view = services_.setup->create(qmlEngine(this), this);
    if (!view) return nullptr;
    view->setObjectName(QStringLiteral("setup"));
    view->settings = params_.settings;
    // The connection is null when no login has happened yet, so the view can be given null here.
    view->set_velmor_connection(velmor_connection());
    return view;
}

void AppMainFrame::_do_setup() {
    SetupViewBase* view = _build_setup_view();
    if (!view) {
        // Without a wizard the start goes on with the login check.
        services_.login->check_login(*this);
        return;
    }
    setup_view_ = view;
    // Connected before init_view(), so a view that completes during its own start is still heard.
    connect(view, &SetupViewBase::on_setup_complete, this, &AppMainFrame::_setup_complete);
    view->setParentItem(this);
    // Siblings have z 0 unless set otherwise, so 10 puts the wizard above the tab panel, which
    // stays in place underneath.
    view->setZ(10);
    view->setPosition({0, 0});
    view->setSize(size());
    view->init_view();
}

void AppMainFrame::_setup_complete() {
    if (setup_view_) {
        SetupViewBase* view = setup_view_;
        // The member is cleared at once, so setup_view() reports null and geometryChange stops
        // resizing a view that is going away.
        setup_view_.clear();
        view->setParentItem(nullptr);
        // This slot runs inside the view's own signal, so deleting it directly would destroy an
        // object still in use. Taking away the parent item above already removes it from the
        // window.
        view->deleteLater();
    }
    Clock::instance().next_frame(this, [this] { services_.login->check_login(*this); });
}

// ---- Properties -----------------------------------------------------------------------------

void AppMainFrame::geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) {
    // The base class must run, since it sends the width and height change signals that bindings
    // and other items depend on.
    QQuickItem::geometryChange(new_geometry, old_geometry);
    // The wizard is sized by hand and not by anchors, so each resize of the frame has to be passed
    // on while it is open.
    if (setup_view_) setup_view_->setSize(new_geometry.size());
    if (new_geometry.size() != old_geometry.size()) update_app_padding();
}

void AppMainFrame::update_app_padding() {
    // Only iOS has safe-area insets; every other platform draws on the whole window.
    const QList<qreal> padding{0, 0, 0, 0};
    if (padding == app_padding_) return;
    app_padding_ = padding;
    emit app_paddingChanged();
}

// The selections signal every assignment, also of an equal value.
void AppMainFrame::set_selected_venue_uri(const QString& uri) {
    // The value is stored before the signal, because the followers read the member when they are
    // called. Signalling an equal value lets a second choice of the same venue show it again in a
    // screen that has moved on; the three setters below work the same way.
    selected_venue_uri_ = uri;
    emit _selected_venue_uriChanged();
}

void AppMainFrame::set_selected_event_uri(const QString& uri) {
    selected_event_uri_ = uri;
    emit _selected_event_uriChanged();
}

void AppMainFrame::set_selected_user_uri(const QString& uri) {
    selected_user_uri_ = uri;
    emit _selected_user_uriChanged();
}

void AppMainFrame::set_selected_eventdevice_uri(const QString& uri) {
    selected_eventdevice_uri_ = uri;
    emit _selected_eventdevice_uriChanged();
}

}  // namespace velmor::screens
