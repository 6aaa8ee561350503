#pragma once
// The line chart: every picked channel of every shown lap as a line against elapsed time or
// distance, each on the range of its own overrides. A cursor follows the pointer or finger and
// reports the sample under it in every lap to the page; a box beside it shows the values there.
// The wheel and a pinch zoom the x window, a left-button or three-finger drag pans it. A live
// lap's lines grow and are trimmed in place: the series read the lap store's own samples, so a
// live sample is an append to the kept geometry, never a rebuild.
//
// This is the worked example of a chart on the drawing kit: a gauge that keeps, per lap, the
// x channel it draws against (its axis) and per channel one ChannelPlot whose LinePlot reads the
// shared samples (or, when they cannot be drawn as they stand, a cleaned copy), and that turns
// each host hook into a few calls on the graph.

#include "gauges/charts/chart_gauge.h"
#include "gauges/charts/chart_series.h"

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmor::gauges {

// The x values one lap is drawn against: the shared x channel when it never decreases, else a
// cleaned copy without the samples that go back, each with its sample index. A live lap's copy
// follows its samples in place: new samples are appended (or left out), trimmed ones leave the
// front, so a lap whose distance once went back costs a sample no more than a plain one.
struct LapAxis {
    ChannelDataPtr data;
    bool plain = true;
    // Not plain: the kept x values (shared with the lines drawn against them) and each one's
    // sample number since the copy was made; a sample's index is its number less trimmed.
    std::shared_ptr<SampleBuffer<double>> xs = std::make_shared<SampleBuffer<double>>();
    SampleBuffer<long long> numbers;
    long long trimmed = 0;
    // The last x kept (the next must not be lower).
    double last_kept = -INFINITY;

    size_t size() const { return plain ? (data ? data->values.size() : 0) : xs->size(); }
    double x_at(size_t i) const { return plain ? data->values[i] : (*xs)[i]; }
    long long index_at(size_t i) const { return plain ? static_cast<long long>(i) : numbers[i] - trimmed; }
    double last_x() const;
    // The point that reports for cursor x: the first x beyond it (the last of equal ones);
    // none beyond the lap's end.
    std::optional<long long> sample_after(double x) const;
    // Made anew from the x channel (a new copy when not plain).
    void rebuild();
    // What follow() did to the copy: the points that left its front and those appended, each
    // with its sample index in the channel.
    struct Followed {
        size_t dropped = 0;
        std::vector<long long> appended;
    };
    // The copy after `appended` samples came at the end of the x channel and `removed` left its
    // front (not plain only).
    Followed follow(size_t appended, size_t removed);
};
// One drawn channel of one lap.
struct ChannelPlot {
    SourceRef sourceref;
    std::string channel;
    ChannelDataPtr data;
    GaugeOverrides overrides;
    LinePlot* plot = nullptr;
    // Drawn from the shared samples as they stand (else from a copy the gauge made).
    bool plain = true;
    // Not plain, with as many samples as its x channel: drawn against its lap's cleaned axis
    // (following it in place), with these y values of the samples the axis kept.
    std::shared_ptr<SampleBuffer<double>> ys;

    // "{lap text}_{channel}"
    std::string text() const { return sourceref.text() + "_" + channel; }
};

class LineChartGauge : public velmor::gauges::ChartGauge {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int line_chart_mode READ line_chart_mode NOTIFY line_chart_modeChanged)
    Q_PROPERTY(QString mode_icon READ mode_icon NOTIFY line_chart_modeChanged)

public:
    static constexpr double X_MAJOR_TICKS_DISTANCE = 0.5;
    static constexpr double X_MAJOR_TICKS_TIME = 10000;
    static constexpr double INITIAL_SUGGESTED_CHART_DISTANCE = 1.0;
    static constexpr double INITIAL_SUGGESTED_CHART_TIME = 1.0;
    // A live lap past the window's end widens it by this share of its width.
    static constexpr double LIVE_GROWTH_SHARE = 0.1;

    explicit LineChartGauge(QQuickItem* parent = nullptr);

    void add_results(const std::vector<std::string>& channels, const GaugeResults& results) override;
    void remove_channel(const std::string& channel, const SourceRef& lap) override;
    void update_data(const SourceRef& lap, size_t appended, size_t removed) override;
    void update_data_index(const SourceRef& lap, long long index) override;
    void clear_data(const SourceRef& lap) override;
    void destroy_gauge() override;

    // The x axis toggles between time and distance; the host reloads every channel.
    Q_INVOKABLE void toggle_mode();
    LineChartMode mode() const { return mode_; }
    int line_chart_mode() const { return int(mode_); }
    QString mode_icon() const;

    const std::vector<ChannelPlot>& channel_plots() const { return plots_; }
    const ChannelPlot* find_plot(const SourceRef& lap, const std::string& channel) const;
    const std::vector<MarkerEvent>& marker_events() const { return markers_; }
    double x_max_hint() const { return x_max_hint_; }

signals:
    void line_chart_modeChanged();

protected:
    QString format_x(double x) const override;
    void report_cursor(double x) override;
    void show_axis_labels() override;

private:
    static bool is_hidden(const std::string& channel);
    LapAxis* axis_of(const SourceRef& lap);
    void build_lap(const std::vector<std::string>& channels, const GaugeResults& results);
    void drop_plot(const SourceRef& lap, const std::string& channel);
    void draw_plot(ChannelPlot& p, const LapAxis& axis);
    // Appends to and trims p's copy as its axis's copy was; false when p cannot follow in place.
    bool follow_plot(ChannelPlot& p, const LapAxis& axis, const LapAxis::Followed& followed);
    void recompute_window(bool use_hint, bool keep_zoom = false);
    void set_suggestions(double distance, double time);
    void rebuild_markers();
    void recolor();
    void show_lap_values(const SourceRef& lap, std::optional<long long> index);
    void set_mode(LineChartMode mode);

    LineChartMode mode_ = LineChartMode::TIME;
    double suggested_distance_ = INITIAL_SUGGESTED_CHART_DISTANCE;
    double suggested_time_ = INITIAL_SUGGESTED_CHART_TIME;
    double x_max_hint_ = INITIAL_SUGGESTED_CHART_TIME;
    bool user_toggled_ = false;

    // channel -> its data, one per lap, in arrival order
    ChartSeries gauge_data_;
    std::vector<std::pair<SourceRef, LapAxis>> axes_;
    std::vector<ChannelPlot> plots_;
    std::vector<MarkerEvent> markers_;
};

}  // namespace velmor::gauges
