#pragma once
// The heat chart: for every picked channel and every shown lap one horizontal band that colours
// the lap's samples along elapsed time or distance, blue at the channel's minimum to red at its
// maximum, stacked from the top (channel by channel, each lap in the order it came). A black
// cursor line crosses every band and the value box beside it shows the samples there; a toggle
// switches time and distance. No zoom and no pan.
//
// A band's picture is kept geometry: one quad per column of the band's strip, and a live sample
// rewrites only the columns whose colour it changed. The graph of the chart base draws only the
// cursor line.

#include "gauges/charts/chart_gauge.h"
#include "gauges/charts/chart_series.h"
#include "gauges/charts/heat_band.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace velmor::uix {
class QuadsNode;
}

namespace velmor::gauges {

using HeatChartMode = LineChartMode;

// One band: a lap's channel drawn along the lap's x.
class HeatChartBand : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the heat chart")

public:
    explicit HeatChartBand(QQuickItem* parent = nullptr);

    std::string channel;
    ChannelDataPtr x_channel_data;
    ChannelDataPtr value_channel_data;
    double minval = 0, maxval = 100;
    double min_suggested_x = 1.0;
    double overall_max_x = 0;

    // Builds the picture from the shared samples; the next frame writes the columns that changed.
    void build();
    const HeatBandPicture& picture() const { return picture_; }
    // The scene-graph update outside a window (tests and benchmarks); the caller owns the node.
    QSGNode* update_nodes_for_test(QSGNode* old_node) { return updatePaintNode(old_node, nullptr); }
    // Columns written by the last frame, for tests and benchmarks.
    int last_written() const { return last_written_; }

protected:
    QSGNode* updatePaintNode(QSGNode* old_node, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& now, const QRectF& before) override;

private:
    HeatBandPicture picture_;
    std::vector<HeatRgb> drawn_;
    bool geometry_dirty_ = true;
    int last_written_ = 0;
};

class HeatChartGauge : public velmor::gauges::ChartGauge {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int heat_chart_mode READ heat_chart_mode NOTIFY heat_chart_modeChanged)
    Q_PROPERTY(QString mode_icon READ mode_icon NOTIFY heat_chart_modeChanged)
    Q_PROPERTY(QStringList band_names READ band_names NOTIFY bandsChanged)

public:
    explicit HeatChartGauge(QQuickItem* parent = nullptr);

    void add_results(const std::vector<std::string>& channels, const GaugeResults& results) override;
    void remove_channel(const std::string& channel, const SourceRef& lap) override;
    void update_data(const SourceRef& lap, size_t appended, size_t removed) override;
    void update_data_index(const SourceRef& lap, long long index) override;
    void clear_data(const SourceRef& lap) override;
    // The full refresh: every band, the value box and the marker events from the gauge data.
    void refresh_view() override;

    // Time and distance; the bands are rebuilt at once from what the gauge holds.
    Q_INVOKABLE void toggle_mode();
    HeatChartMode mode() const { return mode_; }
    int heat_chart_mode() const { return int(mode_); }
    QString mode_icon() const;
    QStringList band_names() const;

    const std::vector<HeatChartBand*>& bands() const { return bands_; }
    const std::vector<MarkerEvent>& marker_events() const { return markers_; }
    double max_x() const { return max_x_; }
    double min_suggested_x() const { return min_suggested_x_; }
    // The bands' pending live rebuild, run now (the next frame runs it in a window).
    void refresh_live();

signals:
    void heat_chart_modeChanged();
    void bandsChanged();

protected:
    QString format_x(double x) const override;
    void report_cursor(double x) override;
    bool drag_pans() const override { return false; }
    void geometryChange(const QRectF& now, const QRectF& before) override;
    void updatePolish() override;
    // No zoom: the wheel and gestures of two or three fingers change nothing.
    void wheelEvent(QWheelEvent* event) override;
    void touchEvent(QTouchEvent* event) override;

private:
    void clear_bands();
    void layout_bands();
    void show_lap_values(const SourceRef& lap, std::optional<long long> index);
    void set_mode(HeatChartMode mode);
    const std::vector<ChannelDataPtr>* data_of(const std::string& channel) const;

    HeatChartMode mode_ = HeatChartMode::TIME;
    double suggested_distance_ = 1.0;
    double suggested_time_ = 1.0;
    double min_suggested_x_ = 1.0;
    double max_x_ = 0;
    // Laps that grew since the last live rebuild.
    std::vector<SourceRef> live_laps_;

    ChartSeries gauge_data_;
    QQuickItem* band_area_ = nullptr;
    std::vector<HeatChartBand*> bands_;
    // Per lap, the band whose x index answers the host's cursor moves (the last built).
    std::vector<std::pair<SourceRef, HeatChartBand*>> lap_bands_;
    std::vector<MarkerEvent> markers_;
};

}  // namespace velmor::gauges
