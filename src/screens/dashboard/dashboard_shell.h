#pragma once
// The dashboard tab's screen: the page carousel with its arrows, the playback bar, the page
// settings and lock button, the laps panel sliding in from the right (the laps list, "No
// sessions", a spinner) and the alert bar. It owns the dashboard's data side
// (velmor::dashboard::DashboardScreen), wires it to the page collection, the playback bar and the
// alert check, takes the login's collaborators from the frame's services, lists the event devices the
// root frame chooses, moves between pages with the arrows and the arrow keys, and shows on its
// tab whether a listed device streams live. Its pages come from a DashboardPagesCalls.
//
// Registered as DashboardShell (the data side keeps the name DashboardScreen). Its look,
// DashboardShell.qml, builds the parts and hands them over through the part properties.
// GUI thread only.

#include "core/clock.h"
#include "core/property.h"
#include "dashboard/alerts/alertengine.h"
#include "dashboard/alerts/alertview.h"
#include "dashboard/layouts/analysis_carousel.h"
#include "dashboard/layouts/preferences_lock_combo.h"
#include "dashboard/data/dashboard_screen.h"
#include "dashboard/data/laps_list_view.h"
#include "dashboard/data/service_video_source.h"
#include "dashboard/host/analysis_page.h"
#include "dashboard/pages/dashboard_pages_calls.h"
#include "screens/base/screen_behavior.h"
#include "screens/base/screen_row.h"
#include "screens/dashboard/data_playback_control.h"
#include "screens/base/velmor_connection.h"
#include "service/presets/preset_manager.h"
#include "service/tracks/track_manager.h"
#include "uix/panel/flyin_panel.h"
#include "uix/toast/toast.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>

namespace velmor::screens {

class DashboardShell : public velmor::screens::ScreenBehavior {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velmor::PresetManager* preset_manager MEMBER preset_manager_ NOTIFY preset_managerChanged)
    Q_PROPERTY(velmor::screens::VelmorConnection* velmor_connection READ velmor_connection WRITE
                   set_velmor_connection NOTIFY velmor_connectionChanged)
    // The root frame's API-client slot (the client is reached through the connection).
    Q_PROPERTY(std::shared_ptr<velmor::VelmorAPI> velmor MEMBER velmor_ NOTIFY velmorChanged)
    Q_PROPERTY(velmor::VelmorLivestream* velmor_livestream READ velmor_livestream WRITE set_velmor_livestream NOTIFY
                   velmor_livestreamChanged)
    Q_PROPERTY(velmor::TrackManager* track_manager READ track_manager WRITE set_track_manager NOTIFY track_managerChanged)
    // The laps list (a list model the look shows).
    Q_PROPERTY(velmor::dashboard::LapsListView* laps_list_view READ laps_list CONSTANT)
    // The parts, set by the look.
    Q_PROPERTY(velmor::dashboard::AnalysisCarousel* carousel READ carousel WRITE set_carousel NOTIFY partsChanged)
    Q_PROPERTY(velmor::screens::DataPlaybackControl* playback_bar READ playback_bar WRITE set_playback_bar NOTIFY partsChanged)
    Q_PROPERTY(velmor::uix::FlyinPanel* laps_panel READ laps_panel WRITE set_laps_panel NOTIFY partsChanged)
    // The corner pair of the cog and the current page's lock.
    Q_PROPERTY(velmor::dashboard::PreferencesLockComboButton* lock_button READ lock_button WRITE set_lock_button NOTIFY partsChanged)
    Q_PROPERTY(velmor::dashboard::PopupAlertView* alert_bar READ alert_bar WRITE set_alert_bar NOTIFY partsChanged)
    // The page name's toast: the shell's own, at its top, under the window's dialogs.
    Q_PROPERTY(velmor::uix::Toast* page_toast MEMBER page_toast_ NOTIFY partsChanged)
    // The laps panel's spinner and note.
    Q_PROPERTY(bool laps_loading READ laps_loading NOTIFY laps_loadingChanged)
    Q_PROPERTY(bool no_sessions_visible READ no_sessions_visible NOTIFY laps_loadingChanged)
    // Whether a listed event device streams live, and the tab icon's colour for it.
    Q_PROPERTY(bool live_indicator_active READ live_indicator_active NOTIFY live_indicator_activeChanged)
    Q_PROPERTY(QColor live_indicator_color READ live_indicator_color NOTIFY live_indicator_activeChanged)
    Q_PROPERTY(bool initialized READ initialized NOTIFY initializedChanged)

public:
    static constexpr double USER_INTERACTION_DELAY = 1.0;
    static constexpr double LAPS_LIST_AUTO_HIDE_TIME = 1.0;
    static constexpr double ATTRIBUTE_POLL_INTERVAL = OwnerPoll::INTERVAL;
    static constexpr double LAPS_PANEL_SHOW_DELAY = 0.25;
    static constexpr const char* LIVE_COLOR = "#00E000";
    static constexpr const char* IDLE_COLOR = "#757575";
    static constexpr const char* TAB_ICON = "play-box";
    static constexpr const char* TAB_TITLE = "Dashboard";
    static constexpr const char* EVENTDEVICE_ERROR_TOAST = "Error loading laps for selected Event";
    static constexpr const char* EVENT_ERROR_TOAST = "Error loading selected Event";

    // Makes the pages of a shell (the stand-in pages unless replaced).
    using PagesMaker = std::function<std::unique_ptr<velmor::dashboard::DashboardPagesCalls>(DashboardShell&)>;
    static PagesMaker& pages_maker();

    explicit DashboardShell(QQuickItem* parent = nullptr);
    ~DashboardShell() override;

    VelmorConnection* velmor_connection() const { return connection_; }
    // Side effect: the laps list and the data side take the login.
    void set_velmor_connection(VelmorConnection* connection);
    VelmorLivestream* velmor_livestream() const { return livestream_; }
    // Side effect: the data side binds the client's events.
    void set_velmor_livestream(VelmorLivestream* livestream);
    void set_velmor(std::shared_ptr<VelmorAPI> velmor) {
        set_property(this, velmor_, std::move(velmor), &DashboardShell::velmorChanged);
    }
    TrackManager* track_manager() const { return track_manager_; }
    // The recorded videos the video gauges of the pages play.
    dashboard::ServiceVideoSource* video_source() const { return video_source_.get(); }
    // Side effect: handed to the data side.
    void set_track_manager(TrackManager* manager);
    PresetManager* preset_manager() const { return preset_manager_; }
    void set_preset_manager(PresetManager* presets) {
        set_property(this, preset_manager_, presets, &DashboardShell::preset_managerChanged);
    }
    // The map's satellite source the pages' gauges are given (set before the pages are made).
    const gauges::MapTileSourceRef& tile_source() const { return tile_source_; }
    void set_tile_source(gauges::MapTileSourceRef tiles) { tile_source_ = std::move(tiles); }

    dashboard::LapsListView* laps_list() { return &laps_list_; }
    dashboard::DashboardScreen& data() { return *data_; }
    dashboard::AnalysisPageCollection& page_collection() { return collection_; }
    dashboard::AlertEngine& alert_engine() { return *engine_; }
    dashboard::DashboardPagesCalls* pages() const { return pages_.get(); }

    dashboard::AnalysisCarousel* carousel() const { return carousel_; }
    // Side effect (each part setter): the part is wired to the dashboard.
    void set_carousel(dashboard::AnalysisCarousel* carousel);
    DataPlaybackControl* playback_bar() const { return playback_; }
    void set_playback_bar(DataPlaybackControl* bar);
    uix::FlyinPanel* laps_panel() const { return panel_; }
    void set_laps_panel(uix::FlyinPanel* panel);
    dashboard::PreferencesLockComboButton* lock_button() const { return lock_button_; }
    void set_lock_button(dashboard::PreferencesLockComboButton* button);
    dashboard::PopupAlertView* alert_bar() const { return alert_bar_; }
    void set_alert_bar(dashboard::PopupAlertView* bar);

    bool laps_loading() const { return adding_ || laps_list_.laps_loading(); }
    bool no_sessions_visible() const { return !laps_loading() && data_->listed_eventdevices().empty(); }
    bool live_indicator_active() const { return live_active_; }
    QColor live_indicator_color() const { return QColor(live_active_ ? LIVE_COLOR : IDLE_COLOR); }
    bool initialized() const { return pages_ && pages_->initialized(); }
    bool input_bound() const { return bound_; }

    // Lists the event device of the address in the laps list (fetching it and its event).
    Q_INVOKABLE void add_eventdevice(const QString& eventdevice_uri);
    Q_INVOKABLE void previous_page();
    Q_INVOKABLE void next_page();
    // The page-settings and lock button's actions.
    Q_INVOKABLE void toggle_lock();
    Q_INVOKABLE void open_preferences();
    // The carousel's current page.
    dashboard::AnalysisPage* current_screen() const;
    // Shows the laps panel LAPS_PANEL_SHOW_DELAY from now.
    void show_laps_panel();

    // The toasts (uix::toast unless replaced).
    std::function<void(const QString&)> show_toast;
    void toast(const QString& text) const;

signals:
    void on_login_request();
    void preset_managerChanged();
    void velmor_connectionChanged();
    void velmorChanged();
    void velmor_livestreamChanged();
    void track_managerChanged();
    void partsChanged();
    void laps_loadingChanged();
    void live_indicator_activeChanged();
    void initializedChanged();

protected:
    void handle_enter() override;
    void handle_exit() override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    bool poll_attributes();
    void fetch_eventdevice(const QString& uri);
    void end_adding();
    void set_adding(bool adding);
    void current_slide_changed();
    void move_page(bool forward);
    void bind_input();
    void unbind_input();
    void on_pointer(QPointF window_pos, bool touch);
    void update_live_indicator();
    void auto_hide_laps_panel();
    bool shown_in_tab() const;

    QPointer<PresetManager> preset_manager_;
    gauges::MapTileSourceRef tile_source_;
    QPointer<VelmorConnection> connection_;
    std::shared_ptr<VelmorAPI> velmor_;
    QPointer<VelmorLivestream> livestream_;
    QPointer<TrackManager> track_manager_;

    // What the data side tells its playback bar, passed to the bar the look set (none before).
    struct PlaybackRelay : dashboard::PlaybackBarCalls {
        QPointer<DataPlaybackControl> bar;
        void set_lap_elapsed_times(const SourceRef& lap, std::vector<double> elapsed) override {
            if (bar) bar->set_lap_elapsed_times(lap, std::move(elapsed));
        }
        void remove_lap_elapsed_times(const SourceRef& lap) override {
            if (bar) bar->remove_lap_elapsed_times(lap);
        }
        void set_blocked(bool blocked) override {
            if (bar) bar->set_blocked(blocked);
        }
    };
    PlaybackRelay playback_relay_;
    // The live alert check of the settings' rules (none without them).
    dashboard::AlertCheckHook alert_check_;

    dashboard::LapsListView laps_list_;
    std::unique_ptr<dashboard::DashboardScreen> data_;
    std::unique_ptr<dashboard::ServiceVideoSource> video_source_;
    std::unique_ptr<dashboard::AlertEngine> engine_;
    dashboard::AnalysisPageCollection collection_;
    std::unique_ptr<dashboard::DashboardPagesCalls> pages_;

    QPointer<dashboard::AnalysisCarousel> carousel_;
    QPointer<DataPlaybackControl> playback_;
    QPointer<uix::FlyinPanel> panel_;
    QPointer<dashboard::PreferencesLockComboButton> lock_button_;
    QPointer<dashboard::PopupAlertView> alert_bar_;
    QPointer<uix::Toast> page_toast_;

    ClockEventPtr auto_hide_;
    ClockEventPtr panel_show_;
    ClockEventPtr pending_add_;
    std::optional<double> last_add_;
    QString accepted_uri_;
    QString waiting_uri_;
    bool adding_ = false;
    int adds_running_ = 0;
    bool bound_ = false;
    bool entered_ = false;
    bool live_active_ = false;
    QPointer<QQuickWindow> bound_window_;
    QList<QMetaObject::Connection> input_connections_;
    QMetaObject::Connection slide_loaded_;
};

// The maker of the root frame's "DASHBOARD" row: the shell with its look when there is an engine,
// given the services (and what they hold now), the settings, the preset catalogue and the map's
// satellite source; the frame's event-device choices go to add_eventdevice.
MadeScreen make_dashboard_shell(const ScreenMaking& making);

}  // namespace velmor::screens
