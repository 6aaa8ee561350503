#pragma once
// The base of every gauge: what its host (a dashboard page's gauge host) sets and calls, and
// what every gauge shares. The host creates a gauge through the gauge registry, assigns its
// configuration and collaborators, feeds it each shown lap's channels (add_results), moves its
// cursor (update_data_index), reports live samples (update_data) and removes channels and laps.
// A gauge never fetches data: the ChannelData it gets are the lap store's own, read in place.
//
// A gauge draws itself in the scene graph (updatePaintNode) and keeps its texts in its QML look;
// work that several calls in one frame ask for runs once, in updatePolish.

#include "core/channels.h"
#include "core/json.h"
#include "core/sourceref.h"
#include "gauges/framework/dashboard_state.h"
#include "gauges/framework/gauge_config.h"
#include "gauges/framework/gauge_overrides.h"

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

// A button of a gauge's toolbar: an icon-font glyph and what a press does. The host shows them
// as GaugeIconButtons.
struct GaugeOptionButton {
    QString icon;
    std::function<void()> on_press;
};

// The channels of one lap handed to a gauge, in request order.
using GaugeResults = std::vector<std::pair<std::string, ChannelDataPtr>>;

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
    using DataIndexCallback = std::function<void(BaseGauge*, const std::vector<MarkerEvent>&)>;
    using RebuildCallback = std::function<void(const Json&)>;
    using PlaybackStateCallback = std::function<void(const std::string&)>;

    // The refresh trigger's wait (seconds).
    static constexpr double REFRESH_DELAY = 0.25;

    explicit BaseGauge(QQuickItem* parent = nullptr);
    ~BaseGauge() override;

    // ---- set by the host, in this order, right after creation ----
    RebuildCallback request_rebuild_cb;
    // Runs on_gauge_config. The collaborators below are not assigned yet when it runs.
    void set_gauge_config(GaugeConfigRef config);
    const GaugeConfigRef& gauge_config() const { return gauge_config_; }
    const Json& config() const;
    void set_settings(SystemSettings* settings);
    SystemSettings* settings() const { return settings_; }
    // The channel catalogue (from the settings, or set directly where there are none).
    void set_catalogue(std::shared_ptr<const SystemChannels> catalogue) { catalogue_ = std::move(catalogue); }
    const SystemChannels* catalogue() const { return catalogue_.get(); }
    DashboardState* dashboard_state = nullptr;
    uix::ColorSequence* color_sequence = nullptr;
    QObject* datastore_wrapper = nullptr;
    PlaybackStateCallback update_playback_state_cb;
    void set_data_index_callback(DataIndexCallback cb) { data_index_callback = std::move(cb); }
    DataIndexCallback data_index_callback;

    // ---- hooks the host calls ----
    virtual void on_gauge_config(const Json& config);
    // The toolbar's buttons, asked on the next frame after the gauge was added.
    virtual std::vector<GaugeOptionButton> create_option_buttons();
    // One lap's channels; the base keeps each in channel_values and refreshes at once.
    virtual void add_results(const std::vector<std::string>& channels, const GaugeResults& results);
    // The cursor of a lap moved to index. An index past the lap's samples is ignored.
    virtual void update_data_index(const SourceRef& lap, long long index);
    // appended samples were added at the end of every channel of lap, removed dropped from
    // its front; the shared samples hold the change already.
    virtual void update_data(const SourceRef& lap, size_t appended, size_t removed);
    // The lap's samples were emptied (a new live lap).
    virtual void clear_data(const SourceRef& lap);
    virtual void remove_channel(const std::string& channel, const SourceRef& lap);
    virtual void refresh_view();
    // Stops what the gauge started; the host removes it next.
    virtual void destroy_gauge();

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

    // What the base add_results keeps: the shared samples by (channel, lap), in arrival order.
    std::vector<std::pair<std::pair<std::string, SourceRef>, ChannelDataPtr>> channel_values;

signals:
    void on_reload_data();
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
    GaugeConfigRef gauge_config_;
    SystemSettings* settings_ = nullptr;
    std::shared_ptr<const SystemChannels> catalogue_;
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
