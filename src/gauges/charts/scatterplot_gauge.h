#pragma once
// The scatter plot: one translucent dot per sample of each shown lap at (X value, Y value),
// thinned to about 3000 dots a lap, in the lap's colour (one colour for the channel pair when one
// lap is shown) or, with a heat channel, each in the heat colour of its sample with a legend at
// the right. When both axes run around zero the plot area is a square with a target of circles.
// The dot of a lap's cursor sample is marked by a larger white dot. A live lap adds a dot per
// sample and drops its oldest dots as the lap is trimmed.
//
// The dots are kept geometry: each lap's dots are discs (quads the shader cuts round) in a ring (a live dot writes one slot,
// a trimmed front empties its slots), and each dot keeps the index of its sample, so the cursor
// and the trimming find the right dots whatever the stride of the last redraw.

#include "core/clock.h"
#include "gauges/charts/chart_series.h"
#include "gauges/charts/scatter_math.h"
#include "gauges/framework/base_gauge.h"

#include <QRectF>

#include <deque>
#include <memory>
#include <vector>

namespace velmor::uix {
class QuadsNode;
}

namespace velmor::gauges {

class ScatterplotGauge;

// The dots of one lap after a redraw.
struct ScatterLapDots {
    SourceRef lap;
    ChannelDataPtr x, y, heat;
    GaugeOverrides x_overrides, y_overrides, heat_overrides;
    int stride = 1;
    // Per dot, in sample order: its top-left corner in the plot area and its sample's index
    // counted from the lap's first sample ever (samples trimmed from the front still count).
    std::deque<QPointF> corners;
    std::deque<Rgba> colors;
    std::deque<long long> samples;
    // Samples trimmed from the lap's front since the redraw.
    long long trimmed = 0;
    Rgba color{1, 1, 1, 1};
    Rgba cursor_color{0, 0, 0, 0};
    QPointF cursor_corner;
    // The dot a cursor index marks: the last dot at or before that sample, the last dot past
    // them all; -1 without dots.
    int dot_for(long long index) const;

    // What the next frame writes: dots dropped from the front, dots added at the end.
    int pending_drop = 0;
    int pending_append = 0;
};

// The dots and the grid over the plot area, inside the clipping box.
class ScatterDots : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the scatter plot")
public:
    explicit ScatterDots(ScatterplotGauge* gauge, QQuickItem* parent);
    QSGNode* update_nodes_for_test(QSGNode* old_node) { return updatePaintNode(old_node, nullptr); }

protected:
    QSGNode* updatePaintNode(QSGNode* old_node, UpdatePaintNodeData* data) override;

private:
    ScatterplotGauge* gauge_;
    // Render-side: the laps' dot nodes in the laps' order, and the cursor dots after them.
    std::vector<uix::QuadsNode*> lap_nodes_;
    uix::QuadsNode* cursor_node_ = nullptr;
};

class ScatterplotGauge : public velmor::gauges::BaseGauge {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString gauge_note READ gauge_note NOTIFY labelsChanged)
    Q_PROPERTY(QString x_axis_label READ x_axis_label NOTIFY labelsChanged)
    Q_PROPERTY(QString y_axis_label READ y_axis_label NOTIFY labelsChanged)
    Q_PROPERTY(bool plus_minus_chart READ plus_minus_chart NOTIFY labelsChanged)
    Q_PROPERTY(QRectF plot_area READ plot_area NOTIFY labelsChanged)
    Q_PROPERTY(bool heat_visible READ heat_visible NOTIFY labelsChanged)
    Q_PROPERTY(double heat_min READ heat_min NOTIFY labelsChanged)
    Q_PROPERTY(double heat_max READ heat_max NOTIFY labelsChanged)
    Q_PROPERTY(QString heat_title READ heat_title NOTIFY labelsChanged)

public:
    static constexpr double DOT_SIZE_PCT = 0.01;
    static constexpr double HIGHLIGHTED_DOT_SIZE_PCT = 0.05;
    static constexpr Rgba HIGHLIGHT_COLOR{1, 1, 1, 0.8};
    static constexpr double REDRAW_TRIGGER = 0.2;

    explicit ScatterplotGauge(QQuickItem* parent = nullptr);
    ~ScatterplotGauge() override;

    void add_results(const std::vector<std::string>& channels, const GaugeResults& results) override;
    void remove_channel(const std::string& channel, const SourceRef& lap) override;
    void clear_data(const SourceRef& lap) override;
    void update_data(const SourceRef& lap, size_t appended, size_t removed) override;
    void update_data_index(const SourceRef& lap, long long index) override;
    void refresh_view() override;
    void destroy_gauge() override;

    QString gauge_note() const { return note_; }
    QString x_axis_label() const { return x_label_; }
    QString y_axis_label() const { return y_label_; }
    bool plus_minus_chart() const { return plus_minus_; }
    QRectF plot_area() const { return area_; }
    bool heat_visible() const { return heat_visible_; }
    double heat_min() const { return heat_min_; }
    double heat_max() const { return heat_max_; }
    QString heat_title() const { return heat_title_; }

    const std::vector<std::unique_ptr<ScatterLapDots>>& laps() const { return laps_; }
    const ScatterLapDots* dots_of(const SourceRef& lap) const;
    double dot_size() const { return dot_size_; }
    double cursor_dot_size() const { return cursor_size_; }
    ScatterDots* dots_item() const { return dots_; }
    // Redraws so far, for tests.
    int redraws() const { return redraws_; }

signals:
    void labelsChanged();

protected:
    void geometryChange(const QRectF& now, const QRectF& before) override;

private:
    friend class ScatterDots;
    void schedule_redraw();
    Rgba dot_color(const ScatterLapDots& d, size_t i) const;
    void add_dot(ScatterLapDots& d, size_t i);
    void place_area();
    const std::vector<ChannelDataPtr>* data_of(const Json& tab_channel) const;

    ChartSeries gauge_data_;
    std::vector<std::unique_ptr<ScatterLapDots>> laps_;
    // The next frame makes the nodes anew (a redraw), or rewrites the cursor dots.
    bool nodes_dirty_ = true;
    bool cursors_dirty_ = true;
    ClockEventPtr redraw_trigger_;
    QQuickItem* stencil_ = nullptr;
    ScatterDots* dots_ = nullptr;
    bool redrawn_ = false;
    int redraws_ = 0;

    QString note_, x_label_, y_label_, heat_title_;
    bool plus_minus_ = false;
    bool heat_visible_ = false;
    double heat_min_ = 0, heat_max_ = 0;
    QRectF area_;
    double dot_size_ = 0, dot_radius_ = 0, cursor_size_ = 0, cursor_offset_ = 0;
};

}  // namespace velmor::gauges
