#pragma once
// A dashboard page: a surface of gauge hosts, and the collection through which the dashboard
// fans laps, live sample counts, clears and cursor moves out to its pages.
//
// AnalysisPage carries what every page shares (keys, lock, aspect ratio, entering and leaving);
// BaseConfigurableAnalysisPage holds the hosts and the cursor synchronisation (its laps are the
// dashboard's shown laps, read from its context's cursors, never a list of its own):
// a cursor moved on one gauge moves every other gauge of the page and the playback bar, and for
// USER_INTERACTION_DELAY afterwards the page ignores moves from outside (the newest live sample,
// playback steps). It also carries what the layouts share: the stored or preset configuration
// read and written under the page key, the debounced save, adding a gauge (refused on a locked
// page) and removing one. The layouts (layouts/: the grouped grid and the free-form page) derive
// from it and add their arrangement (place_analysis_widget, remove_cell_of, locked_changed),
// their configuration (init_view, save_config, get_page_config) and, free form only, their
// restacking (gauge_container, update_z_index). The base's own arrangement, one row of cells,
// serves pages without a layout.

#include "core/channels.h"
#include "core/clock.h"
#include "core/json.h"
#include "core/sourceref.h"
#include "dashboard/host/channel_analysis_widget.h"
#include "dashboard/host/static_channel_analysis_widget.h"
#include "dashboard/host/page_context.h"
#include "uix/qml_factory.h"

#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmor {
class UserPrefs;
}

namespace velmor::dashboard {

// The fitted size of a page of the ratio text inside a parent of width x height (letterboxed);
// the parent's size for "unconstrained" and for a text that is no ratio.
QSizeF fit_page_size(double width, double height, const std::string& ratio);

class AnalysisPage : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("pages are made by the dashboard's layout factory")
    Q_PROPERTY(bool locked READ locked WRITE set_locked NOTIFY lockedChanged)
    Q_PROPERTY(QString dash_aspect_ratio READ dash_aspect_ratio WRITE set_dash_aspect_ratio NOTIFY dash_aspect_ratioChanged)
    Q_PROPERTY(QString dash_name MEMBER dash_name_ NOTIFY dash_nameChanged)
    Q_PROPERTY(QString dash_type MEMBER dash_type_ NOTIFY dash_typeChanged)
    Q_PROPERTY(bool is_visible READ is_visible NOTIFY is_visibleChanged)

public:
    // A page without collaborators (the look's root; the layout factory hands the context over
    // before the look completes) and a page made with its context.
    explicit AnalysisPage(QQuickItem* parent = nullptr);
    explicit AnalysisPage(PageContext context, QQuickItem* parent = nullptr);
    ~AnalysisPage() override;

    // What the page was made with.
    const PageContext& context() const { return context_; }
    const std::string& page_key() const { return context_.page_key; }

    bool locked() const { return locked_; }
    virtual void set_locked(bool locked);
    QString dash_aspect_ratio() const { return dash_aspect_ratio_; }
    void set_dash_aspect_ratio(const QString& ratio);
    QString dash_name() const { return dash_name_; }
    void set_dash_name(const QString& name) { setProperty("dash_name", name); }
    QString dash_type() const { return dash_type_; }
    bool is_visible() const { return is_visible_; }
    bool is_initialized() const { return is_initialized_; }
    bool is_loading() const { return is_loading_; }

    // The page became the carousel's current page / stopped being it.
    void on_enter();
    void on_exit();

    virtual void init_view() {}
    virtual void session_updated() {}
    // Every change of the laps' data the dashboard fans out to the page (see gauges::LapEvent).
    virtual void lap_event(const gauges::LapEvent&) {}
    // The named forms of it. A cursor moved by a gauge names the gauge as its source.
    void update_data(const SourceRef& lap, size_t appended, size_t removed) {
        lap_event({.kind = gauges::LapEventKind::data_appended, .lap = lap, .appended = appended, .dropped = removed});
    }
    void clear_data(const SourceRef& lap) { lap_event({.kind = gauges::LapEventKind::data_cleared, .lap = lap}); }
    void update_index_mark(const SourceRef& lap, std::optional<long long> index, const gauges::BaseGauge* source = nullptr) {
        lap_event({.kind = gauges::LapEventKind::index_moved, .lap = lap, .index = index, .origin = source});
    }
    void add_lap(const SourceRef& lap) { lap_event({.kind = gauges::LapEventKind::lap_added, .lap = lap}); }
    void remove_lap(const SourceRef& lap) { lap_event({.kind = gauges::LapEventKind::lap_removed, .lap = lap}); }
    virtual void remove_all_gauges() {}
    // Shows the dashboard's present cursors (the context's gauges.cursors); on_enter calls it.
    virtual void show_cursors() {}

signals:
    void lockedChanged();
    void dash_aspect_ratioChanged();
    void dash_nameChanged();
    void dash_typeChanged();
    void is_visibleChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void set_is_loading(bool loading) { is_loading_ = loading; }
    void set_dash_type(const QString& type) { setProperty("dash_type", type); }
    // Lays the page out in its parent: filled, or letterboxed to its ratio and centred.
    void adjust_size();

private:
    template <typename T>
    friend T* make_with_context(QQmlEngine* engine, const QString& look, PageContext context, QQuickItem* parent);
    // The context of a page its look made, given once before the look completes.
    void adopt_context(PageContext context) { context_ = std::move(context); }
    void initialize();

    PageContext context_;
    bool locked_ = false;
    QString dash_aspect_ratio_ = QStringLiteral("unconstrained");
    QString dash_name_;
    QString dash_type_;
    bool is_visible_ = false;
    bool is_initialized_ = false;
    bool is_loading_ = true;
    QPointer<QQuickItem> watched_parent_;
    ClockEventPtr init_retry_;
};

class BaseConfigurableAnalysisPage : public velmor::dashboard::AnalysisPage {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("pages are made by the dashboard's layout factory")

public:
    static inline const QString DASHBOARD_LOCKED_MSG = QStringLiteral("Dashboard Locked");
    static constexpr double UPDATE_CONFIG_DELAY = 0.1;
    static constexpr double USER_INTERACTION_DELAY = 1.0;
    // The side a new gauge would take, in dp (nothing sizes a gauge by it).
    static constexpr double DEFAULT_GAUGE_SIZE = 200;

    explicit BaseConfigurableAnalysisPage(QQuickItem* parent = nullptr);
    explicit BaseConfigurableAnalysisPage(PageContext context, QQuickItem* parent = nullptr);
    ~BaseConfigurableAnalysisPage() override;

    // A new empty host made with the page's context (it reads the dashboard's shown laps from
    // it) and its events bound to this page; the caller places it.
    ChannelAnalysisWidget* create_analysis_widget();
    // The same for a host at a fixed place (StaticChannelAnalysisWidget): only its cursor moves,
    // its channel list and its built gauges reach the page; the caller places it.
    StaticChannelAnalysisWidget* create_static_analysis_widget();
    double default_gauge_size() const { return DEFAULT_GAUGE_SIZE; }
    // Every video gauge of the page takes the playback state ("play", "pause").
    void update_gauge_state(const QString& state);
    // Builds a host from a stored gauge configuration and places it: a configuration the registry
    // cannot build leaves an empty cell naming its type.
    ChannelAnalysisWidget* add_gauge_from_config(const Json& config);
    // Puts a host into the page's arrangement, inside a cell of its own. The base stacks the
    // cells in one row of equal widths; the grouped-grid and free-form layouts replace it with
    // the place a new gauge takes (the grid's next placement, the free-form centre).
    virtual void place_analysis_widget(ChannelAnalysisWidget* host);
    // Scrolls the page so that a newly added host shows whole (a page that never scrolls has
    // nothing to do).
    virtual void bring_into_view(ChannelAnalysisWidget*) {}
    // A new empty host placed, and its editor opened on the next frame; refused with the toast
    // DASHBOARD_LOCKED_MSG on a locked page.
    Q_INVOKABLE void add_new_gauge();

    // The layout's init_view built the page: saving starts, with one save now.
    void finish_loading();
    void schedule_save_config();
    bool save_pending() const { return pending_save_ && pending_save_->is_active(); }
    virtual void save_config() {}
    virtual void restore_gauge_widgets(const Json& entries) { Q_UNUSED(entries); }
    virtual Json get_page_config() const { return Json::object(); }

    // The preference store the configuration lives in: the context's, else the settings root's.
    UserPrefs* prefs() const;
    // The toast shown last (tests read it).
    const QString& last_toast() const { return last_toast_; }

    void remove_all_gauges() override;
    void show_cursors() override;
    // Drops cursor moves from outside for USER_INTERACTION_DELAY after a gauge moved its own,
    // and passes the rest to every host.
    void lap_event(const gauges::LapEvent& event) override;
    void session_updated() override;
    // A changed lock is passed on (locked_changed) and the page saved.
    void set_locked(bool locked) override;

    // A gauge of a host moved its cursor: the page's other hosts follow, and the context's
    // update_playback_progress_cb hears each move.
    void on_gauge_data_index(gauges::BaseGauge* gauge, const std::vector<MarkerEvent>& markers);
    void on_gauge_updated(ChannelAnalysisWidget* host, const std::vector<std::string>& channels);
    // Asks "Remove gauge?" for a host with a gauge, removes an empty one at once.
    void on_remove_analysis_widget(ChannelAnalysisWidget* host);
    // Takes the host's cell out of the arrangement (remove_cell_of) and the host off the page.
    void remove_analysis_widget(ChannelAnalysisWidget* host, bool save = true);
    // Restacking inside the page's free-form container, top-most first in its children (the
    // free-form layout keeps its own order); nothing on other pages.
    virtual void update_z_index(ChannelAnalysisWidget* host, const QString& mode);
    std::vector<std::string> get_available_channels() const;

    // The dashboard's shown laps (the context's cursors); none without them.
    std::vector<SourceRef> laps() const;
    // The distinct hosts of the page, in the order they were first listed.
    std::vector<ChannelAnalysisWidget*> hosts() const;
    const std::vector<std::pair<std::string, std::vector<QPointer<ChannelAnalysisWidget>>>>& channel_widgets() const {
        return channel_widgets_;
    }

signals:
    // The page stored its configuration.
    void config_saved();

protected:
    // The container whose children are the free-form frames, or null (no restacking).
    virtual QQuickItem* gauge_container() const { return nullptr; }
    // Takes the cell holding the host out of the arrangement (the host goes with it).
    virtual void remove_cell_of(ChannelAnalysisWidget* host);
    // The lock changed: passed on to the cells (the base: to every host).
    virtual void locked_changed();
    // The start of a layout's init_view: the page is loading; the preset configuration, else
    // the stored one of the page key (an object, empty when there is none), its
    // "dash_aspect_ratio" taken.
    Json read_page_config();
    // Stores get_page_config() under the page key.
    void store_page_config();
    // The envelope every layout writes: locked, dash_type, dash_name and dash_aspect_ratio
    // (left out while "unconstrained").
    Json page_envelope() const;
    void show_toast(const QString& text);
    // The base arrangement's row of cells (null until a host is placed in it).
    QQuickItem* cell_row() const { return cells_; }
    void layout_cells();
    void geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) override;

private:
    // A new host of this page: an empty configuration, its cursor moves and built gauges bound,
    // the page's lock.
    void adopt_host(ChannelAnalysisWidget* host);

    std::vector<std::pair<std::string, std::vector<QPointer<ChannelAnalysisWidget>>>> channel_widgets_;
    // Hosts made by this page, so that a host with no channel still gets the page's fan-out.
    std::vector<QPointer<ChannelAnalysisWidget>> created_;
    double last_gauge_cursor_move_ = 0;
    ClockEventPtr pending_save_;
    QQuickItem* cells_ = nullptr;
    QString last_toast_;
};

// The page collection's call the dashboard fans out through, and its named forms. Which
// kinds reach the pages not shown: gauges::reaches_hidden_pages (added and removed laps and
// clears reach every page; live samples and cursor moves the visible pages only).
class PageCollectionCalls {
public:
    virtual ~PageCollectionCalls() = default;
    virtual void lap_event(const gauges::LapEvent& event) = 0;
    void add_lap(const SourceRef& lap) { lap_event({.kind = gauges::LapEventKind::lap_added, .lap = lap}); }
    void remove_lap(const SourceRef& lap) { lap_event({.kind = gauges::LapEventKind::lap_removed, .lap = lap}); }
    void clear_data(const SourceRef& lap) { lap_event({.kind = gauges::LapEventKind::data_cleared, .lap = lap}); }
    void update_data(const SourceRef& lap, size_t appended, size_t removed) {
        lap_event({.kind = gauges::LapEventKind::data_appended, .lap = lap, .appended = appended, .dropped = removed});
    }
    void update_index_mark(const SourceRef& lap, std::optional<long long> index) {
        lap_event({.kind = gauges::LapEventKind::index_moved, .lap = lap, .index = index});
    }
};

// The dashboard's pages, in the order of the carousel.
class AnalysisPageCollection : public PageCollectionCalls {
public:
    const std::vector<AnalysisPage*>& screens() const { return screens_; }
    void add_screen(AnalysisPage* page);
    void remove_screen(AnalysisPage* page);
    void lap_event(const gauges::LapEvent& event) override;
    // Wrapping around; null for a page not in the collection.
    AnalysisPage* get_next_screen(const AnalysisPage* page) const;
    AnalysisPage* get_previous_screen(const AnalysisPage* page) const;
    AnalysisPage* get_screen_by_key(const std::string& key) const;
    void session_updated();
    // The visible pages' update_gauge_state.
    void update_gauge_state(const QString& state);

private:
    std::vector<AnalysisPage*> screens_;
};

// A page or host of type T made with its context: its look built through engine and handed
// the context before it completes; the bare type made with the context without an engine or
// when the look cannot be built. The caller owns the result unless parent is given.
template <typename T>
T* make_with_context(QQmlEngine* engine, const QString& look, PageContext context, QQuickItem* parent) {
    if (T* made = uix::make_look_prepared<T>(engine, QStringLiteral("Velmor.Dashboard"), look, parent,
                                             [&context](T& t) { t.adopt_context(std::move(context)); }))
        return made;
    return new T(std::move(context), parent);
}

}  // namespace velmor::dashboard
