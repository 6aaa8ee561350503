#pragma once
// The cell of a dashboard page that holds one gauge, made with its page's context (PageContext).
// The host builds its gauge from a gauge configuration through the context's gauge maker (the
// gauge registry), works out the channels the gauge needs, asks the context's data store for
// those channels of every lap it shows (half a second after a lap or channel arrives), widens
// the gauge's range to the channels' ranges and passes cursor moves, live sample counts and
// clears on. It also carries the gauge's options: the cog panel, the menu (edit, delete,
// restack) and the editor dialog, which edits a deep copy of the configuration. What it tells
// its page (a gauge's cursor move, a gauge built, a removal or restacking asked for) are signals.
//
// A stored configuration whose type is unknown to the registry gives an empty host that names
// the type it could not build (unknown_gauge_type); the rest of the page loads as usual.

#include "core/channels.h"
#include "core/clock.h"
#include "core/json.h"
#include "core/sourceref.h"
#include "gauges/framework/base_gauge.h"
#include "gauges/framework/gauge_config.h"
#include "gauges/framework/gauge_factory.h"
#include "dashboard/host/page_context.h"
#include "uix/popup/responsive_dialog.h"

#include <QPointer>
#include <QQuickItem>
#include <QVariantList>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QQmlEngine;

namespace velmor::dashboard {

class AnalysisWidget : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a gauge host is made by its page")

public:
    // Seconds from a lap or channel arriving to its data request.
    static constexpr double ADD_LIVE_LAP_DELAY = 0.5;

    explicit AnalysisWidget(QQuickItem* parent = nullptr);

    const gauges::GaugeConfigRef& gauge_config() const { return gauge_config_; }
    // Stores the configuration, replacing an old type key of it in place.
    void set_gauge_config(gauges::GaugeConfigRef config);

private:
    gauges::GaugeConfigRef gauge_config_ = gauges::make_gauge_config();
};

class ChannelAnalysisWidget : public velmor::dashboard::AnalysisWidget {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool locked READ locked WRITE set_locked NOTIFY lockedChanged)
    Q_PROPERTY(bool laps_selected READ laps_selected NOTIFY laps_selectedChanged)
    Q_PROPERTY(bool channels_selected READ channels_selected NOTIFY channels_selectedChanged)
    Q_PROPERTY(QQuickItem* gauge READ gauge_item NOTIFY gaugeChanged)
    // The type key of a stored configuration the registry could not build; empty otherwise.
    Q_PROPERTY(QString unknown_gauge_type READ unknown_gauge_type NOTIFY gaugeChanged)
    // The cog panel's state: brightened (true) or faded.
    Q_PROPERTY(bool panel_visible READ panel_visible NOTIFY panel_visibleChanged)
    // Where along the top the cog panel sits: -1 the left corner, 0 the middle, 1 the right
    // corner. Chosen as it brightens: the middle, unless it would cover a value of the gauge (a
    // row of short tiles) and a corner covers none.
    Q_PROPERTY(int cog_place READ cog_place NOTIFY cog_placeChanged)
    // The options bar's state: shown with the cog panel, and on a locked page for
    // OPTIONS_SHOWN_TIME after each touch or hover (its buttons change the view, not the page).
    Q_PROPERTY(bool options_visible READ options_visible NOTIFY options_visibleChanged)
    // The gauge's own toolbar buttons: a list of {"icon": glyph}.
    Q_PROPERTY(QVariantList option_buttons READ option_buttons NOTIFY option_buttonsChanged)

public:
    using MenuRows = std::vector<std::pair<QString, QString>>;  // text, icon

    // A host without collaborators (the look's root; its page hands the context over before the
    // look completes) and a host made with its page's context.
    explicit ChannelAnalysisWidget(QQuickItem* parent = nullptr);
    explicit ChannelAnalysisWidget(const PageContext& context, QQuickItem* parent = nullptr);
    ~ChannelAnalysisWidget() override;

    // What the gauge is made with: the page's gauge context with the host's cursor handler (it
    // emits on_gauge_data_index); the host adds its rebuild function (request_rebuild_cb) and,
    // when the context names none, its own engine as it builds the gauge.
    const gauges::GaugeContext& gauge_context() const { return gauge_context_; }

    // The host's data request: the lap's channels, asked of the context's data store, which
    // answers through callback (nothing without a store). The editor's channel list is the
    // store's too (channel_list_of of the host's laps).
    void on_request_data(const std::vector<std::string>& channels, const SourceRef& lap, ChannelDataCallback callback);

    // ---- called by the page ----
    // (Re)builds the gauge from config; false when it has no type or an unknown one.
    bool update_gauge(gauges::GaugeConfigRef config);
    bool update_gauge(const Json& config) { return update_gauge(gauges::make_gauge_config(config)); }
    void select_channels(const std::vector<std::string>& channels);
    // Every change of the laps' data the page passes on: after lap_added the new lap is asked
    // for its channels, after lap_removed the lap's channels leave the gauge one by one; every
    // other kind goes to the gauge, but an index_moved without an index or from the host's own
    // gauge. The host's laps are the dashboard's shown laps (the context's cursors), read where
    // they are needed: a lap the dashboard does not show is not asked for.
    virtual void lap_event(const gauges::LapEvent& event);
    // The named forms of it.
    void add_lap(const SourceRef& lap) { lap_event({.kind = gauges::LapEventKind::lap_added, .lap = lap}); }
    void remove_lap(const SourceRef& lap) { lap_event({.kind = gauges::LapEventKind::lap_removed, .lap = lap}); }
    void update_data_index(const SourceRef& lap, std::optional<long long> index) {
        lap_event({.kind = gauges::LapEventKind::index_moved, .lap = lap, .index = index});
    }
    void update_data(const SourceRef& lap, size_t appended, size_t removed) {
        lap_event({.kind = gauges::LapEventKind::data_appended, .lap = lap, .appended = appended, .dropped = removed});
    }
    void clear_data(const SourceRef& lap) { lap_event({.kind = gauges::LapEventKind::data_cleared, .lap = lap}); }
    void remove_gauge();
    bool has_current_gauge() const { return gauge_ != nullptr; }
    Q_INVOKABLE void show_customize_dialog();

    gauges::BaseGauge* gauge() const { return gauge_; }
    QQuickItem* gauge_item() const { return gauge_; }
    QString unknown_gauge_type() const { return unknown_type_; }
    // The dashboard's shown laps; none without them in the context.
    std::vector<SourceRef> selected_laps() const;
    const std::vector<std::string>& selected_channels() const { return selected_channels_; }
    // The samples last delivered for (channel, lap); null when the lap lacks the channel.
    using ChannelDataEntries = std::vector<std::pair<std::pair<std::string, SourceRef>, ChannelDataPtr>>;
    const ChannelDataEntries& channel_data() const { return channel_data_; }

    bool locked() const { return locked_; }
    void set_locked(bool locked);
    bool laps_selected() const { return !selected_laps().empty(); }
    bool channels_selected() const { return !selected_channels_.empty(); }
    bool panel_visible() const { return panel_visible_; }
    int cog_place() const { return cog_place_; }
    // The cog panel's box at a place along the top, and whether a shown value of the gauge lies
    // under it (its rounded corners left out).
    QRectF cog_box(int place) const;
    bool cog_covers_value(int place) const;
    bool options_visible() const { return panel_visible_ || options_shown_; }
    static constexpr double OPTIONS_SHOWN_TIME = 5.0;
    QVariantList option_buttons() const;
    Q_INVOKABLE void press_option_button(int index);

    // ---- the cog, its menu and the editor ----
    // A touch landed on the host: brightens the cog panel unless locked, and shows the options bar.
    Q_INVOKABLE void touch_down();
    Q_INVOKABLE void brighten();
    Q_INVOKABLE void fade();
    // The menu rows, built on first use: EDIT and DELETE, and the four stacking rows when the
    // host's cell is then a free-form frame.
    const MenuRows& customize_menu();
    Q_INVOKABLE QVariantList menu_rows();
    Q_INVOKABLE void choose_menu_row(const QString& text);
    // "Customize Gauge" with a gauge, else "Add Gauge".
    QString customize_dialog_title() const;
    // The editor's answers on the copy it edited: SAVE gives whether the dialog may close.
    bool editor_save(gauges::GaugeConfigRef edited);
    void editor_cancel();
    uix::ResponsiveDialog* customize_dialog() const { return dialog_; }

signals:
    // The host's gauge moved its cursor (the gauge and the laps' new indexes).
    void on_gauge_data_index(velmor::gauges::BaseGauge* gauge, const std::vector<velmor::MarkerEvent>& markers);
    void on_remove(velmor::dashboard::ChannelAnalysisWidget* host);
    void on_gauge_updated(velmor::dashboard::ChannelAnalysisWidget* host, const std::vector<std::string>& channels);
    void on_update_z_index(velmor::dashboard::ChannelAnalysisWidget* host, const QString& mode);
    void lockedChanged();
    void laps_selectedChanged();
    void channels_selectedChanged();
    void gaugeChanged();
    void panel_visibleChanged();
    void cog_placeChanged();
    void options_visibleChanged();
    void option_buttonsChanged();

protected:
    void geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) override;
    // A host at a fixed place (StaticChannelAnalysisWidget): no cog panel, menu, removal or
    // restacking; its editor leaves the gauge type out.
    virtual bool is_static_host() const { return false; }

private:
    template <typename T>
    friend T* make_with_context(QQmlEngine* engine, const QString& look, PageContext context, QQuickItem* parent);
    // The page's context, taken once as the host is made.
    void adopt_context(const PageContext& context);
    void add_gauge(gauges::BaseGauge* gauge);
    void add_selected_lap(const SourceRef& lap);
    void remove_selected_lap(const SourceRef& lap);
    void remove_channel(const std::string& channel, const SourceRef& lap);
    void request_channels(const std::vector<std::string>& channels, const SourceRef& lap);
    void on_channel_data(const std::vector<std::string>& channels, const SourceRef& lap, const ChannelDataAnswer& answer);
    void reload_data();
    void rebuild_option_buttons();
    void set_panel_visible(bool visible);
    bool in_free_form_cell() const;

    gauges::GaugeContext gauge_context_;
    AnalysisDataStore* datastore_ = nullptr;
    GaugeMaker gauge_maker_;
    gauges::BaseGauge* gauge_ = nullptr;
    // Counts built gauges, so that an answer for a removed or replaced gauge is dropped.
    unsigned gauge_generation_ = 0;
    QString unknown_type_;
    bool locked_ = false;
    bool panel_visible_ = false;
    int cog_place_ = 0;
    bool options_shown_ = false;
    ClockEventPtr options_hide_;
    std::vector<std::string> selected_channels_;
    ChannelDataEntries channel_data_;
    std::vector<gauges::GaugeOptionButton> buttons_;
    std::optional<MenuRows> menu_;
    QPointer<uix::ResponsiveDialog> dialog_;
    gauges::GaugeConfigRef editor_copy_;
    std::vector<ClockEventPtr> pending_;
};

}  // namespace velmor::dashboard
