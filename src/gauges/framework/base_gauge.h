#pragma once
// The base of every gauge: what its host (a dashboard page's gauge host) gives and calls, and
// what every gauge shares. The host creates a gauge through the gauge registry, which gives it
// its collaborators as one GaugeContext; the host then assigns its configuration and tells it
// every change of its laps' data as a LapEvent (lap_event): a shown lap's channels
// (add_results), cursor moves (update_data_index), live samples (update_data), clears, and
// channels leaving it. A gauge never fetches data: the ChannelData it gets are the lap store's
// own, read in place.
//
// A gauge draws itself in the scene graph (updatePaintNode) and keeps its texts in its QML look;
// work that several calls in one frame ask for runs once, in updatePolish.

#include "core/channels.h"
#include "core/json.h"
#include "core/sourceref.h"
#include "gauges/framework/dashboard_state.h"
#include "gauges/framework/gauge_config.h"
#include "gauges/framework/gauge_context.h"
#include "gauges/framework/gauge_overrides.h"
#include "gauges/framework/lap_event.h"

#include <QColor>
#include <QQuickItem>
#include <QVariant>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace velmor {
class ClockEvent;
class SystemSettings;
}

namespace velmor::gauges {

// A button of a gauge's toolbar: an icon-font glyph, what a press does and whether it takes
// presses now (a disabled button shows dimmed and ignores them). The host shows them as
// GaugeIconButtons; a gauge whose buttons' enabled states change emits option_buttons_changed.
struct GaugeOptionButton {
    QString icon;
    std::function<void()> on_press;
    bool enabled = true;
};

class BaseGauge : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("gauges are made by the gauge registry")
    Q_PROPERTY(QString title MEMBER title_ NOTIFY titleChanged)
    Q_PROPERTY(double minval MEMBER minval_ NOTIFY minvalChanged)
    Q_PROPERTY(double maxval MEMBER maxval_ NOTIFY maxvalChanged)
    Q_PROPERTY(int precision MEMBER precision_ NOTIFY precisionChanged)
    Q_PROPERTY(QVariant value READ value WRITE set_value NOTIFY valueChanged)
    Q_PROPERTY(QString formatted_value READ formatted_value NOTIFY formatted_valueChanged)
    Q_PROPERTY(QColor color MEMBER color_ NOTIFY colorChanged)
    Q_PROPERTY(bool locked MEMBER locked_ NOTIFY lockedChanged)
    Q_PROPERTY(bool livestream_mode MEMBER livestream_mode_ NOTIFY livestream_modeChanged)

public:
    // The refresh trigger's wait (seconds).
    static constexpr double REFRESH_DELAY = 0.25;

    explicit BaseGauge(QQuickItem* parent = nullptr);
    ~BaseGauge() override;

    // ---- given by the registry right after creation, before the configuration ----
    void set_context(GaugeContext context);
    const GaugeContext& context() const { return context_; }
    SystemSettings* settings() const { return context_.settings; }
    // The context's channel catalogue, else the settings'.
    const SystemChannels* catalogue() const;
    TrackManager* track_manager() const { return context_.track_manager; }
    DashboardState* dashboard_state() const { return context_.dashboard_state; }
    uix::ColorSequence* color_sequence() const { return context_.color_sequence; }

    // ---- set by the host ----
    // Runs on_gauge_config.
    void set_gauge_config(GaugeConfigRef config);
    const GaugeConfigRef& gauge_config() const { return gauge_config_; }
    const Json& config() const;

    // ---- what the host calls ----
    // Every change of a lap's data, in one value. The base passes each kind to its hook below
    // (results_added to add_results, data_appended to update_data, data_cleared to clear_data,
    // index_moved to update_data_index, channel_removed to remove_channel); a gauge that handles
    // a kind of its own overrides this and passes the rest on to the base.
    virtual void lap_event(const LapEvent& event);

    // ---- the hooks ----
    virtual void on_gauge_config(const Json& config);
    // The toolbar's buttons, asked on the next frame after the gauge was added.
    virtual std::vector<GaugeOptionButton> create_option_buttons();
    // One lap's channels; the base keeps each in channel_values() and refreshes at once.
    virtual void add_results(const std::vector<std::string>& channels, const GaugeResults& results);
    // The cursor of a lap moved to index. An index past the lap's samples is ignored.
    virtual void update_data_index(const SourceRef& lap, long long index);
    // appended samples were added at the end of every channel of lap, removed dropped from
    // its front; the shared samples hold the change already.
    virtual void update_data(const SourceRef& lap, size_t appended, size_t removed);
    // The lap's samples were emptied (a new live lap).
    virtual void clear_data(const SourceRef& lap);
    // The base drops the (channel, lap) entry of channel_values(); a gauge that overrides it
    // calls it too.
    virtual void remove_channel(const std::string& channel, const SourceRef& lap);
    virtual void refresh_view();
    // Stops what the gauge started; the host removes it next.
    virtual void destroy_gauge();
    // A gauge with a style ("Settings" -> "visual_settings"): the style it shows and its legacy
    // style, in the stored form, what its style editor starts from; empty for a gauge without one.
    virtual Json stored_style() const { return Json::object(); }
    virtual Json stored_legacy_style() const { return Json::object(); }

    // ---- shared helpers ----
    GaugeOverrides select_overrides(const ChannelData& data, const std::string& group_key, bool allocate = true) const;
    ValueFormatter get_value_formatter(const std::string& channel, int precision) const;
    // One refresh_view REFRESH_DELAY after the last request.
    void schedule_refresh_view();

    // The single-value display path.
    QVariant value() const { return value_; }
    void set_value(const QVariant& v);
    QString formatted_value() const { return formatted_value_; }
    ValueFormatter value_formatter;
    double value_to_percent() const;
    virtual void refresh_value() {}
    void refresh_value_label();

    double minval() const { return minval_; }
    double maxval() const { return maxval_; }
    void set_range(double minval, double maxval);
    // What the host does after each add_results: minval down to the smallest min of the
    // results, maxval up to the largest max (a gauge's own scale is not this range).
    void widen_range(const GaugeResults& results);
    int precision() const { return precision_; }
    void set_precision(int precision);
    void set_title(const QString& title);
    QString title() const { return title_; }

    // What the base add_results keeps (and its remove_channel drops): the shared samples by
    // (channel, lap), in arrival order.
    using ChannelValues = std::vector<std::pair<std::pair<std::string, SourceRef>, ChannelDataPtr>>;
    const ChannelValues& channel_values() const { return channel_values_; }

signals:
    void on_reload_data();
    // The toolbar's buttons changed (a glyph that shows a state): the host asks for them again.
    void option_buttons_changed();
    void titleChanged();
    void minvalChanged();
    void maxvalChanged();
    void precisionChanged();
    void valueChanged();
    void formatted_valueChanged();
    void colorChanged();
    void lockedChanged();
    void livestream_modeChanged();

private:
    ChannelValues channel_values_;
    GaugeContext context_;
    GaugeConfigRef gauge_config_;
    std::shared_ptr<ClockEvent> refresh_trigger_;

    QString title_;
    double minval_ = 0;
    double maxval_ = 100;
    int precision_ = 0;
    QVariant value_ = 0.0;
    QString formatted_value_;
    QColor color_ = QColor::fromRgbF(1, 1, 1, 0.5);
    bool locked_ = false;
    bool livestream_mode_ = false;
};

}  // namespace velmor::gauges
