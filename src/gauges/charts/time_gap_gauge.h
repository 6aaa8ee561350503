#pragma once
// The time gap chart: for every shown lap, against the distance since the lap's start, how many
// seconds it is behind (above 0) or ahead (below 0) of the reference lap, the first lap whose
// elapsed time reached the gauge (drawn as the flat line at 0; removing it makes the next lap
// the reference). The curves are smoothed and share one y range; the value box shows the exact
// gap at the cursor's distance. The wheel and a pinch zoom; a drag moves the cursor. Only the
// reference lap's cursor moves from outside move the chart's cursor.
//
// A live lap's gap is recomputed once a frame however many samples arrived, against distances
// and times counted from the first sample the lap showed (so a trimmed front keeps the scale).

#include "gauges/charts/chart_gauge.h"
#include "gauges/charts/time_gap_math.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmor::gauges {

// What the gauge keeps of one lap.
struct TimeGapChannelState {
    SourceRef sourceref;
    ChannelDataPtr distance;
    ChannelDataPtr elapsed;
    // Where the lap's distance and time count from (its first samples).
    std::optional<double> base_distance;
    std::optional<double> base_time;
    std::vector<double> relative_values;  // per distance sample
    DistanceTimes values_by_distance;
    GapSeries gap;
    // What the curve draws (gap distances, smoothed gaps): kept with the lap and refilled in
    // place, so a recomputation allocates nothing once the lap's size was reached.
    std::shared_ptr<SampleBuffer<double>> drawn_x;
    std::shared_ptr<SampleBuffer<double>> drawn_y;
    LinePlot* plot = nullptr;
    bool dirty = false;

    // The index of the last distance sample not beyond d, clamped into the samples.
    std::optional<long long> sample_at(double d) const;
};

// The value box's rows of a time gap chart read through the gauge's lap states: a lap's value
// labels set to a value, or to the lap's raw gap at a sample index.
class TimeDiffMarkerValueView {
public:
    TimeDiffMarkerValueView(LineChartMarkerValueView& rows, const std::vector<TimeGapChannelState>& states)
        : rows_(rows), states_(states) {}
    // Every value label of the lap shows " {:.2f} " of value.
    void update_value(const SourceRef& lap, double value);
    // Every row of the lap whose state has raw gaps shows the one at index, clamped into them;
    // a lap without gaps keeps its texts.
    void update_data_index(const SourceRef& lap, long long index);

private:
    LineChartMarkerValueView& rows_;
    const std::vector<TimeGapChannelState>& states_;
};

class TimeGapGauge : public velmor::gauges::ChartGauge {
    Q_OBJECT
    QML_ELEMENT

public:
    static constexpr double X_MAJOR_TICKS_DISTANCE = 0.5;
    // The drawn y range reaches this share of the curves' range beyond them.
    static constexpr double Y_MARGIN_SHARE = 0.05;
    // The shared range's grid lines (and labels) divide it into this many steps.
    static constexpr double Y_GRID_INTERVALS = 5;

    explicit TimeGapGauge(QQuickItem* parent = nullptr);

    void add_results(const std::vector<std::string>& channels, const GaugeResults& results) override;
    void remove_channel(const std::string& channel, const SourceRef& lap) override;
    void update_data(const SourceRef& lap, size_t appended, size_t removed) override;
    void update_data_index(const SourceRef& lap, long long index) override;
    void clear_data(const SourceRef& lap) override;

    // Laps with a gap curve, in arrival order: the first recorded one is the reference (the
    // live lap only while it is the only one).
    const std::vector<TimeGapChannelState>& states() const { return states_; }
    const TimeGapChannelState* state_of(const SourceRef& lap) const;
    const TimeGapChannelState* reference() const;
    // The value box's rows through the lap states.
    TimeDiffMarkerValueView diff_rows() { return TimeDiffMarkerValueView(*marker_rows(), states_); }
    const std::vector<MarkerEvent>& marker_events() const { return markers_; }
    // The y range all curves share.
    double common_ymin() const { return ymin_; }
    double common_ymax() const { return ymax_; }

protected:
    QString format_x(double x) const override;
    void report_cursor(double x) override;
    bool drag_pans() const override { return false; }
    double touch_zoom_scaling() const override { return 1e-06; }
    int pinch_delay() const override { return 0; }
    void show_axis_labels() override;
    void updatePolish() override;

private:
    TimeGapChannelState* find_state(const SourceRef& lap);
    void rebuild_lap(TimeGapChannelState& s);
    // warn: log a reference without distances.
    void recompute_gaps(bool warn = true);
    void draw();
    void recompute_window();
    void rebuild_markers();
    void recolor();
    void show_gaps_at(double x);
    void refresh_live();

    std::vector<TimeGapChannelState> states_;
    std::vector<MarkerEvent> markers_;
    double ymin_ = 0, ymax_ = 0;
};

}  // namespace velmor::gauges
