/*
 * Joins the analysis pages, the laps list, the playback bar and the live stream into one dashboard
 * screen. Device addresses enter through add_eventdevice, which fetches the device, then its
 * event, and puts both in the laps list; cursor moves from a gauge or the playback bar go to
 * data_. Collaborators come through setters, called by the maker or by the poll that the first
 * entry starts. Entering builds the pages if needed and binds the window's input; leaving releases
 * the input and hides the laps panel.
 */
#include "screens/dashboard/dashboard_shell.h"


#include "core/channels.h"
#include "core/log.h"
#include "core/threading.h"
#include "dashboard/alerts/alertview.h"
#include "dashboard/editors/channel_customize_dialog.h"
#include "dashboard/layouts/analysis_carousel.h"
#include "dashboard/pages/dashboard_pages.h"
#include "gauges/customization/gauge_style_editor.h"
#include "gauges/editor/gauge_editor_view.h"
#include "screens/dashboard/data_playback_control.h"
#include "screens/base/velmor_connection.h"
#include "service/api/registration.h"
#include "service/api/requests_events.h"
#include "service/live/velmor_livestream.h"
#include "service/tracks/track_manager.h"
#include "uix/behaviors/window_event_tap.h"
#include "uix/qml_factory.h"
#include "uix/panel/flyin_panel.h"
#include "uix/toast/toast.h"

#include <QDir>
#include <QKeyEvent>
#include <QStandardPaths>
#include <QQmlEngine>
#include <QQuickWindow>

namespace velmor::screens {

namespace {

// The addresses decide when both devices have one. Otherwise the ids do, and a null id matches
// nothing: two devices with no address and null ids count as different.
bool shell_same_device(const VelmorEventDevice& a, const VelmorEventDevice& b) {
    if (a.uri && b.uri) return *a.uri == *b.uri;
    return !a.eventdevice_id.is_null() && a.eventdevice_id == b.eventdevice_id;
}

}  // namespace

// Returns a reference to one static maker shared by all shells, so a maker assigned through it is
// the one handle_enter calls the next time it builds pages.
DashboardShell::PagesMaker& DashboardShell::pages_maker() {
    // The pages stored in the preference section "analysis" (or the default dashboards).
    static PagesMaker maker = [](DashboardShell& shell) -> std::unique_ptr<dashboard::DashboardPagesCalls> {
        // The callbacks below hold this guard instead of the shell, so a call after the shell is
        // destroyed does nothing or answers null.
        QPointer<DashboardShell> guard(&shell);
        dashboard::DashboardPagesContext context;
        // The carousel, alert bar and lock button are read once, here, so they must be set before
        // the pages are built. The track manager, API client and preset manager are passed as
        // callables instead, and follow later changes.
        context.carousel = shell.carousel();
        context.collection = &shell.page_collection();
        context.fields.gauges.settings = shell.settings();
        context.fields.gauges.catalogue = SystemChannels::get_instance();
        context.fields.gauges.dashboard_state = &shell.data().dashboard_state();
        context.fields.gauges.color_sequence = &shell.data().color_sequence();
        context.fields.gauges.channel_customizer = &dashboard::AlertsChannelCustomizer::instance();
        context.fields.gauges.datastore_wrapper = shell.video_source();
        context.fields.gauges.tile_source = shell.tile_source();
        context.fields.gauges.cursors = &shell.data().shown_laps();
        context.fields.datastore = &shell.data();
        // A gauge moved the cursor: it is the dashboard's cursor, and the playback bar follows.
        context.fields.update_playback_progress_cb = [guard](const SourceRef& lap, long long index) {
            if (!guard) return;
            guard->data().gauge_moved_cursor(lap, index);
            if (guard->playback_bar()) guard->playback_bar()->update_playback_progress(lap, index);
        };
        context.track_manager = [guard]() -> TrackManager* { return guard ? guard->track_manager() : nullptr; };
        context.alert_bar = shell.alert_bar();
        context.lock_button = shell.lock_button();
        context.engine = qmlEngine(&shell);
        context.on_login_request = [guard] {
            if (guard) emit guard->on_login_request();
        };
        context.velmor = [guard]() -> std::shared_ptr<VelmorAPI> {
            return guard && guard->velmor_connection() ? guard->velmor_connection()->velmor() : nullptr;
        };
        context.preset_manager = [guard]() -> PresetManager* { return guard ? guard->preset_manager() : nullptr; };
        return std::make_unique<dashboard::DashboardPages>(std::move(context));
    };
    return maker;
}

DashboardShell::DashboardShell(QQuickItem* parent) : ScreenBehavior(parent) {
    // The data side: state, alert engine, selection queue, lap cache and colours. The page
    // collection serves as its fan-out (and it as the pages' store); the playback bar and the
    // alert check come later from the look and the settings, so it is given the shell's relays.
    dashboard::DashboardScreenContext data;
    data.catalogue = SystemChannels::get_instance();
    data.graphql_form = [] { return use_graphql_backend(); };
    data.show_toast = [this](const QString& text) { toast(text); };
    data.alert_check = [this](const std::vector<std::pair<std::string, double>>& newest) {
        if (alert_check_) alert_check_(newest);
    };
    data.page_collection = &collection_;
    data.playback = &playback_relay_;
    // Must exist before the lines below: engine_ takes its dashboard state, and the laps list is
    // handed to it.
    data_ = std::make_unique<dashboard::DashboardScreen>(std::move(data));
    video_source_ = std::make_unique<dashboard::ServiceVideoSource>(
        QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).filePath(QStringLiteral("videos")));
    engine_ = std::make_unique<dashboard::AlertEngine>(data_->dashboard_state());
    // The gauge editor of the dashboard offers no video gauge.
    gauges::GaugeSelectionView::hidden_gauges = {QStringLiteral("Video")};
    // The presets buttons of the gauge style tabs reach the service and the catalogue through
    // the running dashboard.
    gauges::GaugeStyleCustomizationView::preset_host_source() = [guard = QPointer<DashboardShell>(this)] {
        gauges::PresetHost host;
        if (!guard) return host;
        host.velmor = guard->velmor_connection() ? guard->velmor_connection()->velmor() : nullptr;
        host.preset_manager = guard->preset_manager();
        host.prefs = guard->settings() ? guard->settings()->user_prefs() : nullptr;
        host.on_login_request = [guard] {
            if (guard) emit guard->on_login_request();
        };
        return host;
    };
    // The laps list: colours and the listed-devices callback come from the data side.
    data_->set_laps_list(&laps_list_);
    laps_list_.show_toast = [this](const QString& text) { toast(text); };

    connect(&laps_list_, &dashboard::LapsListView::laps_loading_changed, this, &DashboardShell::laps_loadingChanged);
    // Rows in or out may list or unlist an event device.
    auto rows_changed = [this] {
        emit laps_loadingChanged();
        update_live_indicator();
    };
    connect(&laps_list_, &QAbstractItemModel::modelReset, this, rows_changed);
    connect(&laps_list_, &QAbstractItemModel::rowsInserted, this, rows_changed);
    connect(&laps_list_, &QAbstractItemModel::rowsRemoved, this, rows_changed);
    connect(data_.get(), &dashboard::DashboardScreen::listed_eventdevices_livestream_changed, this,
            &DashboardShell::update_live_indicator);
    connect(&laps_list_, &dashboard::LapsListView::on_event_selected, this,
            [this](const QString& uri) { emit on_event_selected(uri); });
    // Sent as a user's address, which matches the EventdeviceUser event in the dashboard's
    // ScreenRow: the frame treats it as a chosen user, not as a device record.
    connect(&laps_list_, &dashboard::LapsListView::on_eventdevice_selected, this,
            [this](const QString& user_uri) { emit on_eventdevice_selected(QVariant(user_uri)); });

    // The alert check reads the rules of the settings' preference store.
    auto wire_alerts = [this] {
        // Without settings, or with a preference store of another type, alert_check_ is emptied
        // and the relay given to data_ skips the check.
        auto* prefs = settings() ? dynamic_cast<VelmorUserPrefs*>(settings()->user_prefs()) : nullptr;
        if (!prefs) {
            alert_check_ = {};
            return;
        }
        // alert_bar_ is looked up at each call, so a bar set after the settings still shows the
        // alerts.
        alert_check_ = dashboard::live_alert_check(*prefs, *engine_, [this] {
            if (alert_bar_) dashboard::update_alert_bar(*alert_bar_, data_->dashboard_state(), *engine_);
        });
        if (alert_bar_) alert_bar_->set_settings(prefs);
    };
    // Connected but not run here, because the settings are still null during construction; the
    // maker sets them afterwards.
    connect(this, &ScreenBehavior::settingsChanged, this, wire_alerts);

    // The laps panel hides on its own once a lap is ticked.
    auto_hide_ = Clock::instance().create_trigger(this, LAPS_LIST_AUTO_HIDE_TIME, [this] { auto_hide_laps_panel(); });
    auto_hide_->restart();
}

DashboardShell::~DashboardShell() {
    // Input and clock events go first, since their callbacks reach the page collection and data_.
    unbind_input();
    for (ClockEventPtr* e : {&auto_hide_, &panel_show_, &pending_add_})
        if (*e) (*e)->cancel();
    // The pages go before the data side they read.
    pages_.reset();
    data_.reset();
}

// ---- Collaborators --------------------------------------------------------------------------

void DashboardShell::set_velmor_connection(VelmorConnection* connection) {
    if (connection == connection_) return;
    connection_ = connection;
    // The laps list, the data side and the video source share one token holder, so a token
    // refreshed in place reaches all three. A null connection gives them an empty holder and
    // clears the user's address.
    laps_list_.set_connection(connection ? connection->token_holder() : TokenHolderPtr());
    const TokenHolderPtr token = connection ? connection->token_holder() : TokenHolderPtr();
    data_->set_login(token, connection ? std::optional<std::string>(connection->user_uri().toStdString()) : std::nullopt);
    video_source_->set_token(token);
    // The connection's stream takes precedence over the one given to set_velmor_livestream. A
    // connection without a stream leaves the data side with the one it has.
    if (connection && connection->livestream()) data_->set_livestream(connection->livestream());
    emit velmor_connectionChanged();
    emit laps_loadingChanged();
}

void DashboardShell::set_velmor_livestream(VelmorLivestream* livestream) {
    if (livestream == livestream_) return;
    livestream_ = livestream;
    // While the connection has its own stream, the new one is stored and announced but not passed
    // to the data side. Together with set_velmor_connection this gives the same result whichever
    // of the two is set first.
    if (!(connection_ && connection_->livestream())) data_->set_livestream(livestream);
    emit velmor_livestreamChanged();
}

void DashboardShell::set_track_manager(TrackManager* manager) {
    if (manager == track_manager_) return;
    track_manager_ = manager;
    data_->set_track_manager(manager);
    emit track_managerChanged();
}

// Copies nothing until the connection, the track manager and the live stream are all there; the
// API client may be empty. The call that copies them still answers false, so the poll asks once
// more: if all three appear before one tick, that tick copies them, and the next, 0.5 s later,
// finds them held and ends the poll.
bool DashboardShell::poll_attributes() {
    if (!services()) return false;
    if (!services()->connection() || !services()->track_manager() || !services()->livestream()) return false;
    if (connection_ && track_manager_ && livestream_) return true;
    set_velmor(services()->velmor());
    set_track_manager(services()->track_manager());
    set_velmor_livestream(services()->livestream());
    set_velmor_connection(services()->connection());
    return false;
}

// ---- Parts ----------------------------------------------------------------------------------

void DashboardShell::set_carousel(dashboard::AnalysisCarousel* carousel) {
    if (carousel == carousel_) return;
    // Drops everything the old carousel still sends here, including a pending wait for a slide to
    // load; otherwise its index changes would keep driving current_slide_changed.
    if (carousel_) disconnect(carousel_, nullptr, this, nullptr);
    carousel_ = carousel;
    if (carousel_) {
        carousel_->set_swipe_enabled(false);
        carousel_->set_loop(true);
        connect(carousel_, &dashboard::AnalysisCarousel::indexChanged, this, &DashboardShell::current_slide_changed);
    }
    emit partsChanged();
}

void DashboardShell::set_playback_bar(DataPlaybackControl* bar) {
    if (bar == playback_) return;
    if (playback_) disconnect(playback_, nullptr, this, nullptr);
    playback_ = bar;
    // data_ received the relay's address in the constructor, so pointing the relay at the new bar
    // is what connects the two. A null bar detaches it.
    playback_relay_.bar = bar;
    if (bar) {
        connect(bar, &DataPlaybackControl::current_laps_indexesChanged, this, [this] {
            if (!playback_) return;
            // A lap past its end keeps its cursor.
            for (const auto& [lap, index] : playback_->current_laps_indexes()) data_->move_cursor(lap, index);
        });
    }
    emit partsChanged();
}

void DashboardShell::set_laps_panel(uix::FlyinPanel* panel) {
    if (panel == panel_) return;
    panel_ = panel;
    emit partsChanged();
}

void DashboardShell::set_lock_button(dashboard::PreferencesLockComboButton* button) {
    if (button == lock_button_) return;
    if (lock_button_) disconnect(lock_button_, nullptr, this, nullptr);
    lock_button_ = button;
    if (button) {
        connect(button, &dashboard::PreferencesLockComboButton::on_toggle_lock, this, &DashboardShell::toggle_lock);
        connect(button, &dashboard::PreferencesLockComboButton::on_preferences, this, &DashboardShell::open_preferences);
    }
    emit partsChanged();
}

void DashboardShell::set_alert_bar(dashboard::PopupAlertView* bar) {
    if (bar == alert_bar_) return;
    alert_bar_ = bar;
    // The bar and the settings may come in either order: this serves a bar that comes last, and
    // the settingsChanged handler serves settings that come last.
    if (bar && settings()) bar->set_settings(settings()->user_prefs());
    emit partsChanged();
}

// ---- Event devices --------------------------------------------------------------------------

void DashboardShell::set_adding(bool adding) {
    // laps_loading() is compared as a whole, because it can already be true for a reason other
    // than adding_; then nothing visible changes and no signal is sent.
    const bool before = laps_loading();
    adding_ = adding;
    if (before != laps_loading()) emit laps_loadingChanged();
}

void DashboardShell::add_eventdevice(const QString& eventdevice_uri) {
    guarded(
        [&] {
            const std::string uri = eventdevice_uri.toStdString();
            bool listed = false;
            for (const VelmorEventDevice& ed : data_->listed_eventdevices()) listed = listed || (ed.uri && *ed.uri == uri);
            const double now = Clock::instance().now();
            // Within the debounce a repeat of the accepted choice is dropped; another choice
            // waits for the end of the debounce (the latest one wins), so it is never lost and
            // the loading state always ends with a fetch.
            if (last_add_ && now - *last_add_ <= USER_INTERACTION_DELAY) {
                // A device already in the laps list is dropped here too. waiting_uri_ is left
                // alone, so an earlier waiting choice still gets its turn.
                if (eventdevice_uri == accepted_uri_ || listed) return;
                waiting_uri_ = eventdevice_uri;
                set_adding(true);
                // One timer serves all waiting choices; while it is active, a newer choice only
                // replaces waiting_uri_.
                if (!pending_add_ || !pending_add_->is_active()) {
                    // The extra 0.01 s carries the run past the <= test above. With a delay of 1
                    // s, for example, A accepted at 10.0 and B chosen at 10.2 give a wait of 0.81
                    // s; if C is chosen at 10.6, the timer fires at 11.01 and fetches C, not B.
                    const double wait = *last_add_ + USER_INTERACTION_DELAY - now + 0.01;
                    pending_add_ = Clock::instance().schedule_once(this, wait, [this] {
                        const QString next = waiting_uri_;
                        // Cleared before the call, which may itself store a new waiting choice.
                        waiting_uri_.clear();
                        if (!next.isEmpty()) add_eventdevice(next);
                        // If the call dropped the address, no fetch started and no end_adding will
                        // follow, so the loading state has to end here.
                        if (adds_running_ == 0 && waiting_uri_.isEmpty()) set_adding(false);
                    });
                }
                return;
            }
            last_add_ = now;
            accepted_uri_ = eventdevice_uri;
            // A listed device is fetched again, but without turning on the loading state.
            if (!listed) set_adding(true);
            fetch_eventdevice(eventdevice_uri);
        },
        "DashboardShell");
}

// Each fetch_eventdevice ends here once, on success or failure. With two fetches running the count
// goes 2, 1, 0, and the loading state ends only at 0, and only if no choice is waiting.
void DashboardShell::end_adding() {
    adds_running_ = std::max(0, adds_running_ - 1);
    if (adds_running_ == 0 && waiting_uri_.isEmpty()) set_adding(false);
}

// Runs two requests in a row: the device, then the event it names, since the laps list needs both.
// Both use the token holder taken at the start, even if the connection changes in between.
void DashboardShell::fetch_eventdevice(const QString& uri) {
    const TokenHolderPtr token = connection_ ? connection_->token_holder() : TokenHolderPtr();
    // Raised before anything can throw, so that every path, including the catch at the end, has a
    // count to take back.
    ++adds_running_;
    // A reply can come after the shell is destroyed; the callbacks test this pointer before they
    // touch it.
    QPointer<DashboardShell> self(this);
    try {
        if (!token) throw Error("no login");
        RecordCallbacks<VelmorEventDevice> device_cb;
        device_cb.success_callback = [self, token](const VelmorEventDevice& ed) {
            if (!self) return;
            // This callback can run after the outer try has been left, so it needs its own to show
            // the toast and end the count.
            try {
                RecordCallbacks<VelmorEvent> event_cb;
                event_cb.success_callback = [self, ed](const VelmorEvent& event) {
                    if (!self) return;
                    self->laps_list_.add_eventdevice(event, ed);
                    self->update_live_indicator();
                    self->end_adding();
                };
                const std::string event_uri = ed.event_uri.value_or("");
                event_cb.failure_callback = [self, event_uri](const std::string& type, const Json& result, RequestData&) {
                    // Logged before the test of self, so the failure is recorded even when the
                    // shell is gone.
                    log_error("Event failure {} - {} - {}", type, log_payload(to_compact_json(result)), event_uri);
                    if (!self) return;
                    self->toast(QString::fromLatin1(EVENT_ERROR_TOAST));
                    self->end_adding();
                };
                // Handled by the catch just below, like a request that could not be started.
                if (!ed.event_uri) throw Error("the event device names no event");
                make_event_get(token, *ed.event_uri, {}, event_cb);
            } catch (const std::exception& e) {
                log_error("DashboardScreen: Failure adding eventdevice: {}", e.what());
                self->toast(QString::fromLatin1(EVENT_ERROR_TOAST));
                self->end_adding();
            }
        };
        device_cb.failure_callback = [self, uri](const std::string& type, const Json& result, RequestData&) {
            log_error("Eventdevice failure {} - {} - {}", type, log_payload(to_compact_json(result)), uri.toStdString());
            if (!self) return;
            self->toast(QString::fromLatin1(EVENTDEVICE_ERROR_TOAST));
            self->end_adding();
        };
        make_eventdevice_get(token, uri.toStdString(), {}, device_cb);
    } catch (const std::exception& e) {
        log_error("DashboardScreen: Failure adding eventdevice: {}", e.what());
        // Reached without a login or when the device request could not be started: the count
        // raised above is taken back so that the loading state can end.
        end_adding();
    }
}

// ---- Live indicator -------------------------------------------------------------------------

void DashboardShell::update_live_indicator() {
    // One listed device that is also streaming is enough. The shell may have no tab as its parent
    // yet; itemChange calls this again when the parent changes, so a new tab gets its icon, title
    // and colour.
    bool active = false;
    const auto& live = data_->listed_eventdevices_livestream();
    for (const VelmorEventDevice& ed : data_->listed_eventdevices())
        for (const VelmorEventDevice& l : live) active = active || shell_same_device(ed, l);
    set_property(this, live_active_, active, &DashboardShell::live_indicator_activeChanged);
    // The hosting tab shows the indicator before its title.
    if (auto* tab = qobject_cast<uix::FixedMDTabsBase*>(parentItem())) {
        tab->set_icon(QString::fromLatin1(TAB_ICON));
        tab->set_title(QString::fromLatin1(TAB_TITLE));
        tab->set_icon_color(live_indicator_color());
    }
}

// ---- Pages ----------------------------------------------------------------------------------

dashboard::AnalysisPage* DashboardShell::current_screen() const {
    return carousel_ ? qobject_cast<dashboard::AnalysisPage*>(carousel_->current_slide()) : nullptr;
}

void DashboardShell::previous_page() { move_page(false); }
void DashboardShell::next_page() { move_page(true); }

void DashboardShell::move_page(bool forward) {
    guarded(
        [&] {
            // Paging is off while the laps panel is showing, for the arrow keys as well.
            if (panel_ && !panel_->is_hidden()) return;
            dashboard::AnalysisPage* page = current_screen();
            if (!page || !carousel_) return;
            dashboard::AnalysisPage* target = forward ? collection_.get_next_screen(page) : collection_.get_previous_screen(page);
            // With a single page the neighbour can be the page itself; leaving early keeps it from
            // being exited without a new entry.
            if (!target || target == page) return;
            // The leaving page is told before the slide changes. The arriving page's on_enter
            // comes later, from current_slide_changed, once its slide has loaded.
            page->on_exit();
            carousel_->load_slide(target, forward ? QStringLiteral("next") : QStringLiteral("prev"));
        },
        "DashboardShell");
}

void DashboardShell::current_slide_changed() {
    dashboard::AnalysisPage* page = current_screen();
    if (!page) return;
    // Drops the wait for an earlier slide, so when pages change quickly only the latest one is
    // entered.
    disconnect(slide_loaded_);
    QPointer<dashboard::AnalysisPage> target(page);
    slide_loaded_ = connect(
        carousel_, &dashboard::AnalysisCarousel::on_slide_loaded, this,
        [this, target] {
            // Serves one load only; a later on_slide_loaded must not enter the same page again.
            disconnect(slide_loaded_);
            if (!target) return;
            guarded(
                // The page comes into view at the dashboard's cursor, also while paused.
                [&] { target->on_enter(); },
                "DashboardShell");
        });
    // Each page has its own lock, so the shared button is set again at every change of page.
    if (lock_button_) lock_button_->set_locked(page->locked());
    if (page->dash_name().isEmpty()) return;
    // A show_toast callback, when set, gets the name even if page_toast_ exists.
    if (page_toast_ && !show_toast) page_toast_->show_text(page->dash_name());
    else toast(page->dash_name());
}

void DashboardShell::toggle_lock() {
    guarded(
        [&] {
            if (pages_) pages_->toggle_lock();
            // Read back from the page instead of inverted on the button, so the button shows the
            // state the page really has.
            if (lock_button_ && current_screen()) lock_button_->set_locked(current_screen()->locked());
        },
        "DashboardShell");
}

void DashboardShell::open_preferences() {
    guarded([&] { if (pages_) pages_->customize_dashboard(); }, "DashboardShell");
}

// ---- Laps panel -----------------------------------------------------------------------------

void DashboardShell::show_laps_panel() {
    // A repeated request starts the delay anew instead of leaving two timers to show the panel.
    if (panel_show_) panel_show_->cancel();
    panel_show_ = Clock::instance().schedule_once(this, LAPS_PANEL_SHOW_DELAY, [this] {
        if (panel_) panel_->show();
    });
}

void DashboardShell::auto_hide_laps_panel() {
    // With no lap selected the panel stays open.
    if (panel_ && laps_list_.selected_laps_count() >= 1) panel_->hide();
}

// Gets pointer positions from the whole window, so it first drops those outside the dashboard. A
// touch brightens the lock button; a touch or move outside the open laps panel schedules its
// hiding, provided a lap is selected.
void DashboardShell::on_pointer(QPointF window_pos, bool touch) {
    if (!window()) return;
    const QPointF local = mapFromScene(window_pos);
    if (!boundingRect().contains(local)) return;
    if (touch && lock_button_) lock_button_->brighten();
    if (!panel_ || panel_->is_hidden() || panel_->flyin_collide_point(window_pos.x(), window_pos.y())) return;
    if (laps_list_.selected_laps_count() >= 1) panel_->schedule_hide();
}

// ---- Entering and leaving -------------------------------------------------------------------

bool DashboardShell::shown_in_tab() const {
    auto* tab = qobject_cast<uix::FixedMDTabsBase*>(parentItem());
    // Without a hosting tab or its label, the item's own visibility decides.
    if (!tab || !tab->tab_label()) return isVisible();
    return tab->tab_label()->active();
}

void DashboardShell::bind_input() {
    QQuickWindow* w = window();
    if (!w) return;
    // A second binding to the same window would deliver each key twice, and one press of an arrow
    // key would move two pages. Another window is bound anew, after the old one is released.
    if (bound_ && bound_window_ == w) return;
    unbind_input();
    uix::WindowEventTap* tap = uix::WindowEventTap::of(w);
    input_connections_ << connect(tap, &uix::WindowEventTap::key_pressed, this, [this](QKeyEvent* event) {
        if (event->key() == Qt::Key_Left) previous_page();
        else if (event->key() == Qt::Key_Right) next_page();
    });
    input_connections_ << connect(tap, &uix::WindowEventTap::pointer_moved, this,
                                  [this](QPointF pos, qint64) { on_pointer(pos, false); });
    input_connections_ << connect(tap, &uix::WindowEventTap::touch_down, this, [this](QPointF pos) { on_pointer(pos, true); });
    bound_window_ = w;
    bound_ = true;
}

void DashboardShell::unbind_input() {
    // With nothing bound the list is empty, so this may be called at any time, as the destructor
    // and itemChange do.
    for (const auto& c : input_connections_) disconnect(c);
    input_connections_.clear();
    bound_ = false;
    bound_window_ = nullptr;
}

void DashboardShell::handle_enter() {
    // Until initialized() is true, each entry goes through this start-up again. The checks keep a
    // running poll, a bound window and pages already built from being set up twice.
    if (!initialized()) {
        if (!owner_poll_active()) owner_ready([this] { return poll_attributes(); });
        bind_input();
        if (!pages_) pages_ = pages_maker()(*this);
        if (pages_ && pages_->init_view()) emit initializedChanged();
        show_laps_panel();
        if (data_) {
            // The stream set on the shell is asked first, then the connection's; with neither,
            // nothing is told.
            if (VelmorLivestream* ls = livestream_ ? livestream_.data() : (connection_ ? connection_->livestream() : nullptr))
                ls->set_is_on_dashboard_page(true);
        }
        entered_ = true;
        update_live_indicator();
        return;
    }
    // After an exit, the keys, the pointer and the shown mark come back once the dashboard's
    // tab is the one shown.
    if (!bound_ && shown_in_tab()) {
        bind_input();
        if (VelmorLivestream* ls = livestream_ ? livestream_.data() : (connection_ ? connection_->livestream() : nullptr))
            ls->set_is_on_dashboard_page(true);
    }
    // On later entries the panel opens by itself only while laps are loading, for example after
    // add_eventdevice.
    if (laps_loading()) show_laps_panel();
}

void DashboardShell::handle_exit() {
    unbind_input();
    // A show still waiting must be cancelled, or the panel would slide in after the dashboard was
    // left. The start-up poll is not stopped, so collaborators can still arrive meanwhile.
    if (panel_show_) panel_show_->cancel();
    if (panel_) panel_->hide();
    if (VelmorLivestream* ls = livestream_ ? livestream_.data() : (connection_ ? connection_->livestream() : nullptr))
        ls->set_is_on_dashboard_page(false);
}

void DashboardShell::itemChange(ItemChange change, const ItemChangeData& value) {
    ScreenBehavior::itemChange(change, value);
    // A null window means the item is leaving its scene; the old window's tap would otherwise go
    // on sending keys and pointer moves here.
    if (change == ItemSceneChange && !value.window) unbind_input();
    if (change == ItemParentHasChanged) update_live_indicator();
}

void DashboardShell::toast(const QString& text) const {
    if (show_toast) show_toast(text);
    else uix::toast(text, uix::Toast::kDefaultDuration, window());
}

// ---- The root frame's maker -----------------------------------------------------------------

MadeScreen make_dashboard_shell(const ScreenMaking& making) {
    DashboardShell* shell = make_screen<DashboardShell>(making.engine, "DashboardShell", making.parent, making.services);
    // Replaces the type name that make_screen gave the object, so a lookup by object name must use
    // this one.
    shell->setObjectName(QStringLiteral("dashboard_shell"));
    // Sends settingsChanged, which sets up the alert check.
    shell->set_settings(making.settings);
    shell->set_preset_manager(making.preset_manager);
    shell->set_tile_source(making.tile_source);
    // What the services hold when the shell is made; the start-up poll takes the rest.
    if (ScreenServices* services = making.services) {
        // A connection, track manager or stream that is still null equals what the new shell
        // holds, so its setter returns at once.
        shell->set_velmor(services->velmor());
        shell->set_track_manager(services->track_manager());
        shell->set_velmor_connection(services->connection());
        shell->set_velmor_livestream(services->livestream());
    }
    // The frame's chosen device goes through add_eventdevice and so through its debounce. The
    // QPointer lets the frame keep this function longer than the shell lives. show_default and
    // refresh stay empty, as the dashboard takes neither request.
    return {.screen = shell, .show = [shell = QPointer(shell)](const QString& uri) {
                if (shell) shell->add_eventdevice(uri);
            }};
}

}  // namespace velmor::screens
