#pragma once
// The histogram: how one channel's samples of each shown lap spread over equal-width bins
// between the lap's smallest and largest sample, as bars scaled to the fullest bin. Several laps
// overlap, translucent, in their lap colours; the bar of the bin that holds the cursor's sample
// is painted white. A live lap's bars follow it sample by sample.
//
// A view keeps its bars as kept geometry: the bars are quads in count units under one matrix
// that scales them to the fullest bin, so a live sample rewrites its bin's quad (and the matrix
// when the fullest count changed), and a cursor move recolours two quads.

#include "core/mathutil.h"
#include "gauges/charts/chart_series.h"
#include "gauges/framework/base_gauge.h"

#include <deque>
#include <vector>

namespace velmor::gauges {

// One lap's histogram, filling its parent's area.
class HistogramView : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the histogram")

public:
    explicit HistogramView(QQuickItem* parent = nullptr);

    ChannelDataPtr channel_data;
    Rgba color{1, 1, 1, 1};
    Rgba highlight_color{1, 1, 1, 1};
    int bins = 20;
    bool simple_view = true;
    double multi_select_alpha = 0.5;

    // Counts every sample of the lap (a missing one is not counted) into fresh bins.
    void build();
    // The lap grew by appended samples at its end and lost removed at its front.
    void update_data(size_t appended, size_t removed);
    // The bar of the cursor's sample turns white, the one before returns to the bar colour.
    void update_data_index(long long index);

    const Histogram& histogram() const { return histogram_; }
    const std::vector<int>& counts() const { return histogram_.bin_counts(); }
    int highlighted() const { return highlighted_; }
    bool empty() const { return empty_; }
    int largest_count() const { return largest_; }
    // The colour a bar is drawn in.
    Rgba bar_color(int bin) const;
    // Whole recounts so far (build and range changes), for tests.
    int recounts() const { return recounts_; }

    // The scene-graph update outside a window (tests and benchmarks); the caller owns the node.
    QSGNode* update_nodes_for_test(QSGNode* old_node) { return updatePaintNode(old_node, nullptr); }
    // Bars written by the last frame.
    int last_written() const { return last_written_; }

protected:
    QSGNode* updatePaintNode(QSGNode* old_node, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& now, const QRectF& before) override;

private:
    void recount();
    void touch_bar(int bin);
    void find_largest();
    Rgba view_color() const;

    Histogram histogram_;
    // A live lap's values counted, in the lap's order, so that those leaving its front can be
    // taken out (the shared samples no longer hold them).
    std::deque<double> counted_;
    bool keeps_values_ = false;
    int highlighted_ = 0;
    // Whether a cursor move has painted the highlighted bar (a fresh view shows none).
    bool highlight_on_ = false;
    bool empty_ = true;
    int largest_ = 0;
    int recounts_ = 0;
    std::vector<int> dirty_bars_;
    bool all_dirty_ = true;
    bool scale_dirty_ = true;
    int last_written_ = 0;
};

class HistogramGauge : public velmor::gauges::BaseGauge {
    Q_OBJECT
    QML_ELEMENT

public:
    static constexpr int DEFAULT_BINS = 20;
    static constexpr Rgba HIGHLIGHT_COLOR{1.0, 1.0, 1.0, 1.0};
    static constexpr double MULTI_SELECT_ALPHA = 0.5;

    explicit HistogramGauge(QQuickItem* parent = nullptr);

    void add_results(const std::vector<std::string>& channels, const GaugeResults& results) override;
    void remove_channel(const std::string& channel, const SourceRef& lap) override;
    void clear_data(const SourceRef& lap) override;
    void update_data(const SourceRef& lap, size_t appended, size_t removed) override;
    void update_data_index(const SourceRef& lap, long long index) override;
    void refresh_view() override;

    const std::vector<std::pair<SourceRef, HistogramView*>>& views() const { return views_; }
    HistogramView* view_of(const SourceRef& lap) const;

protected:
    void geometryChange(const QRectF& now, const QRectF& before) override;

private:
    ChartSeries gauge_data_;
    std::vector<std::pair<SourceRef, HistogramView*>> views_;
};

}  // namespace velmor::gauges
