#pragma once
// The root widget of the application: one tab panel with three fixed tabs (the signed-in user's
// home, Events, Tracks) and up to three tabs added on demand (one event, one other user's
// profile, the dashboard). It builds each screen the first time it is needed, routes the
// screens' selection events to the right screen, tells screens when they are entered and left,
// and decides at start between the setup wizard and the login check.
//
// Routing rules:
//   - Every screen built on demand receives on_enter whenever the shown page of the panel
//     changes, whichever page it is (screens decide for themselves whether they are shown).
//   - on_exit goes to the screen shown last through the routing whenever the routing shows
//     another screen; a tap on a tab label fires no on_exit and does not change which screen
//     was shown last.
//   - The added tabs read in the order of their rows in the screen table (EVENT, USER,
//     DASHBOARD) after the fixed tabs, whatever order they were opened in (labels are inserted
//     counted from the end of the bar, at added_tab_index).
//
// The look (AppMainFrame.qml in Velmor.Screens) holds the tab panel; init() then adds the
// fixed tabs and schedules the first-frame work. Tests build the frame and a panel in C++.

#include "core/clock.h"
#include "core/property.h"
#include "screens/base/screen_row.h"
#include "screens/base/screen_services.h"
#include "screens/connection_params.h"
#include "screens/base/velmor_connection.h"
#include "screens/base/screen_behavior.h"
#include "screens/seams/setup_view_base.h"
#include "service/live/velmor_livestream.h"
#include "service/presets/preset_manager.h"
#include "service/tracks/track_manager.h"

#include <QList>
#include <QPointer>
#include <QQuickItem>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <map>
#include <memory>

namespace velmor {
class SystemSettings;
}

namespace velmor::gauges {
struct MapTileSource;
}

namespace velmor::uix {
class FixedMDTabs;
class FixedMDTabsBase;
class FixedMDTabsLabel;
}  // namespace velmor::uix

namespace velmor::screens {

class DashboardScreenContainer;
class HelpTextsSeam;
class LoginFlow;
class ScreenFactory;
class SetupViewFactory;

// What the frame is built with (the application's shared objects).
struct FrameParams {
    ConnectionParams connection_params;
    QString user_data_dir;
    QString base_dir;
    TrackManager* track_manager = nullptr;
    PresetManager* preset_manager = nullptr;
    SystemSettings* settings = nullptr;
};

// The parts of the shell that other issues build (seams); null members take the placeholders.
struct ShellServices {
    std::shared_ptr<ScreenFactory> screens;
    std::shared_ptr<LoginFlow> login;
    std::shared_ptr<SetupViewFactory> setup;
    std::shared_ptr<HelpTextsSeam> help;
    // The map's satellite source, filled at every login and shared with the dashboard's gauges;
    // none: street tiles only.
    std::shared_ptr<const gauges::MapTileSource> tile_source;
};

class AppMainFrame : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velmor::uix::FixedMDTabs* tab_panel READ tab_panel WRITE set_tab_panel NOTIFY tab_panelChanged)
    Q_PROPERTY(velmor::SystemSettings* settings READ settings CONSTANT)
    Q_PROPERTY(velmor::TrackManager* track_manager READ track_manager CONSTANT)
    Q_PROPERTY(velmor::PresetManager* preset_manager READ preset_manager CONSTANT)
    Q_PROPERTY(QString user_data_dir READ user_data_dir CONSTANT)
    Q_PROPERTY(QString base_dir READ base_dir CONSTANT)
    // Login state (set by the login flow; null before the first login and after logout).
    Q_PROPERTY(QString user_uri READ user_uri WRITE set_user_uri NOTIFY user_uriChanged)
    Q_PROPERTY(velmor::screens::VelmorConnection* velmor_connection READ velmor_connection WRITE
                   set_velmor_connection NOTIFY velmor_connectionChanged)
    // The API client's slot for the screens (empty: the screens reach the client through
    // velmor_connection).
    Q_PROPERTY(std::shared_ptr<velmor::VelmorAPI> velmor READ velmor WRITE set_velmor NOTIFY velmorChanged)
    Q_PROPERTY(velmor::VelmorLivestream* livestream READ livestream WRITE set_livestream NOTIFY livestreamChanged)
    // The address last chosen for each screen; each fires on every assignment, also of an
    // equal value.
    Q_PROPERTY(QString _selected_venue_uri READ selected_venue_uri WRITE set_selected_venue_uri NOTIFY _selected_venue_uriChanged)
    Q_PROPERTY(QString _selected_event_uri READ selected_event_uri WRITE set_selected_event_uri NOTIFY _selected_event_uriChanged)
    Q_PROPERTY(QString _selected_user_uri READ selected_user_uri WRITE set_selected_user_uri NOTIFY _selected_user_uriChanged)
    Q_PROPERTY(QString _selected_eventdevice_uri READ selected_eventdevice_uri WRITE set_selected_eventdevice_uri NOTIFY _selected_eventdevice_uriChanged)
    // Fires only when the value changes.
    Q_PROPERTY(QString _view_events_type READ view_events_type WRITE set_view_events_type NOTIFY _view_events_typeChanged)
    Q_PROPERTY(int _screens_count READ screens_count NOTIFY _screens_countChanged)
    // [left, top, right, bottom] in dp: the platform's safe-area insets (none on desktop).
    Q_PROPERTY(QList<qreal> app_padding READ app_padding NOTIFY app_paddingChanged)

public:
    explicit AppMainFrame(QQuickItem* parent = nullptr);
    ~AppMainFrame() override;

    static constexpr double FETCH_USER_DELAY = 5.0;

    // Construction: logs, adds the fixed tabs, hands the help texts the settings, makes the
    // home-profile refresh, schedules the catalogue start for the next frame and, once the
    // preference file has loaded, the setup wizard or the login check for the frame after.
    // Needs tab_panel set first.
    void init(const FrameParams& params, ShellServices services = {});

    // Shows the screen of key, building it first when needed (at tab position index, counted
    // from the end of the bar, with the builder arguments).
    void _load_screen(const QString& key, int index = 0, const QVariantMap& args = {});

    // Screen event handlers (the dispatching screen is not needed here).
    void _venue_selected(const QString& venue_uri);
    void _view_events(const QString& events_type);
    void _view_tracks();
    void _event_selected(const QString& event_uri, bool from_creation = false);
    void _eventdevice_selected(const QVariant& record);
    void _user_selected(const QString& user_uri);
    void _logout();
    bool is_own_account(const QString& user_uri) const;

    // Setup wizard hooks.
    bool _should_do_setup() const;
    void _do_setup();
    SetupViewBase* _build_setup_view();
    void _setup_complete();

    // The tab panel's switch event.
    void on_tab_switch(uix::FixedMDTabs* tabs, uix::FixedMDTabsBase* tab, uix::FixedMDTabsLabel* label,
                       const QString& tab_text);

    // The position of key's tab when it is added now, counted from the end of the bar: one
    // place for each added tab already built whose row comes later in the table, so the added
    // tabs read in the table's order whatever order they were opened in.
    int added_tab_index(const QString& key) const;
    int event_tab_index() const;
    int user_tab_index() const;

    uix::FixedMDTabs* tab_panel() const { return tabs_; }
    void set_tab_panel(uix::FixedMDTabs* tabs);
    SystemSettings* settings() const { return params_.settings; }
    TrackManager* track_manager() const { return screen_services_->track_manager(); }
    PresetManager* preset_manager() const { return params_.preset_manager; }
    const std::shared_ptr<const gauges::MapTileSource>& tile_source() const { return services_.tile_source; }
    const ConnectionParams& connection_params() const { return params_.connection_params; }
    QString user_data_dir() const { return params_.user_data_dir; }
    QString base_dir() const { return params_.base_dir; }
    ScreenBehavior* home_screen() const { return home_; }
    uix::FixedMDTabsBase* events_page() const { return events_page_; }
    uix::FixedMDTabsBase* tracks_page() const { return tracks_page_; }
    // The screen built for key (the page's screen for "EVENTS" and "TRACKS"), or null.
    ScreenBehavior* built_screen(const QString& key) const;
    ScreenBehavior* last_screen() const { return last_screen_; }
    SetupViewBase* setup_view() const { return setup_view_; }
    bool home_refresh_active() const;
    void stop_home_refresh();

    QString user_uri() const { return user_uri_; }
    void set_user_uri(const QString& uri) { set_property(this, user_uri_, uri, &AppMainFrame::user_uriChanged); }
    VelmorConnection* velmor_connection() const { return screen_services_->connection(); }
    void set_velmor_connection(VelmorConnection* connection) { screen_services_->set_connection(connection); }
    const std::shared_ptr<VelmorAPI>& velmor() const { return screen_services_->velmor(); }
    void set_velmor(std::shared_ptr<VelmorAPI> velmor) { screen_services_->set_velmor(std::move(velmor)); }
    VelmorLivestream* livestream() const { return screen_services_->livestream(); }
    void set_livestream(VelmorLivestream* livestream) { screen_services_->set_livestream(livestream); }
    // The one services object every screen the frame builds is given; the frame's connection,
    // catalogue, API client and live stream are its properties.
    ScreenServices* screen_services() const { return screen_services_; }

    QString selected_venue_uri() const { return selected_venue_uri_; }
    void set_selected_venue_uri(const QString& uri);
    QString selected_event_uri() const { return selected_event_uri_; }
    void set_selected_event_uri(const QString& uri);
    QString selected_user_uri() const { return selected_user_uri_; }
    void set_selected_user_uri(const QString& uri);
    QString selected_eventdevice_uri() const { return selected_eventdevice_uri_; }
    void set_selected_eventdevice_uri(const QString& uri);
    QString view_events_type() const { return view_events_type_; }
    void set_view_events_type(const QString& type) {
        set_property(this, view_events_type_, type, &AppMainFrame::_view_events_typeChanged);
    }
    int screens_count() const { return screens_count_; }
    QList<qreal> app_padding() const { return app_padding_; }

signals:
    void tab_panelChanged();
    void user_uriChanged();
    void velmor_connectionChanged();
    void velmorChanged();
    void livestreamChanged();
    void _selected_venue_uriChanged();
    void _selected_event_uriChanged();
    void _selected_user_uriChanged();
    void _selected_eventdevice_uriChanged();
    void _view_events_typeChanged();
    void _screens_countChanged();
    void app_paddingChanged();

protected:
    void geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) override;

private:
    // Every screen is built from its row: made, placed, its events connected and the frame's
    // request followed.
    void connect_screen_events(ScreenBehavior* screen, unsigned events);
    void follow_request(const ScreenRow& row, const MadeScreen& made, const QVariantMap& args);
    ScreenBehavior* build(const ScreenRow& row, const QVariantMap& args, QQuickItem* parent);
    ScreenBehavior* build_dashboard(const ScreenRow& row, const QVariantMap& args, QQuickItem* parent);
    void build_dashboard_screen(const ScreenRow& row, DashboardScreenContainer* container, const QVariantMap& args);
    MadeScreen make_from_row(const ScreenRow& row, QQuickItem* parent);
    void load_screen(const QString& key, int index, const QVariantMap& args, bool from_tab_tap);
    void decide_setup_or_login();
    void start_home_refresh();
    void update_app_padding();

    FrameParams params_;
    ShellServices services_;
    QPointer<uix::FixedMDTabs> tabs_;
    QPointer<ScreenBehavior> home_;
    QPointer<uix::FixedMDTabsBase> events_page_;
    QPointer<uix::FixedMDTabsBase> tracks_page_;
    QPointer<SetupViewBase> setup_view_;
    QPointer<ScreenBehavior> last_screen_;
    // The home screen's profile read (its row's refresh).
    std::function<void()> home_refresh_call_;
    // Key to its tab: the fixed page its row places it in (EVENTS, TRACKS), else the screen.
    std::map<QString, QPointer<uix::FixedMDTabsBase>> screens_;
    // Key to its screen (the page's screen for "EVENTS" and "TRACKS").
    std::map<QString, QPointer<ScreenBehavior>> screen_of_;
    ClockEventPtr home_refresh_;
    bool initialised_ = false;

    QString user_uri_;
    ScreenServices* screen_services_ = nullptr;
    QString selected_venue_uri_;
    QString selected_event_uri_;
    QString selected_user_uri_;
    QString selected_eventdevice_uri_;
    QString view_events_type_;
    int screens_count_ = 3;
    QList<qreal> app_padding_{0, 0, 0, 0};
};

}  // namespace velmor::screens
