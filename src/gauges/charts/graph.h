#pragma once
// The drawing surface of the x-y charts: an x window and a y range, grid lines at the ticks of
// both axes, a border, any number of line series clipped to the plot area (each with a y range
// of its own when it has one) and a vertical cursor line. It configures the drawing kit's plot
// node tree and hands it only what changed since the last frame: a pan or zoom is a window
// change (kept columns stay, new ones are decimated), a live sample an append to one series,
// and every change of one frame is one update.

#include "core/color.h"
#include "uix/kit/plot_nodes.h"

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <cmath>
#include <memory>
#include <vector>

namespace velmor::gauges {

class Graph;

// One polyline of a graph over shared samples; made and dropped by the chart, drawn by the graph
// while it is added.
class LinePlot {
public:
    // Samples replaced or changed in place (not just grown or trimmed).
    void set_samples(uix::SeriesSamples samples);
    const uix::SeriesSamples& samples() const { return series_.samples; }
    void appended();
    void dropped(size_t count);
    void set_color(const Rgba& color);
    const Rgba& color() const { return series_.color; }
    // The series' own y range; NaN for the graph's.
    void set_range(double ymin, double ymax);
    double ymin() const { return series_.y_min; }
    double ymax() const { return series_.y_max; }
    double line_width() const { return series_.line_width; }

private:
    friend class Graph;
    void touch(unsigned changes, unsigned graph_dirty = 0);

    uix::PlotSeries series_;
    Graph* graph_ = nullptr;
};

class Graph : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by its chart")

public:
    // The line width of a series (dp).
    static constexpr double LINE_WIDTH = 1.1;

    explicit Graph(QQuickItem* parent = nullptr);
    ~Graph() override;

    // ---- the window and the axes ----
    void set_x_window(double xmin, double xmax);
    double xmin() const { return xmin_; }
    double xmax() const { return xmax_; }
    void set_y_range(double ymin, double ymax);
    double ymin() const { return ymin_; }
    double ymax() const { return ymax_; }
    // Major spacing (data units; 0: no ticks) and minor divisions per major interval.
    void set_x_ticks(double major, int minor = 0);
    void set_y_ticks(double major, int minor = 0);
    double x_ticks_major() const { return x_major_; }
    void set_padding(double padding);
    void set_colors(const Rgba& tick, const Rgba& border);
    void set_draw_border(bool on);
    // The cursor's data x (NaN: none).
    void set_marker_x(double x);
    double marker_x() const { return marker_x_; }
    void set_marker_color(const Rgba& color);
    // The plot area in item coordinates.
    QRectF plot_area() const;

    // ---- series ----
    // A new series, added to the graph (drawn after those added before).
    LinePlot* add_plot(uix::SeriesSamples samples, const Rgba& color);
    // Drops the series (null or not on the graph: nothing).
    void remove_plot(LinePlot* plot);
    void clear_plots();
    int plot_count() const { return int(plots_.size()); }
    LinePlot* plot_at(int i) const { return plots_.at(size_t(i)).get(); }

    // The grid positions the next frame draws (data units), for tests.
    std::vector<double> grid_x() const;
    std::vector<double> grid_y() const;
    // The scene-graph update outside a window (tests and benchmarks); the caller owns the node.
    QSGNode* update_nodes_for_test(QSGNode* old_node) { return updatePaintNode(old_node, nullptr); }
    // Frames that had work, for tests.
    int frames() const { return frames_; }

protected:
    void geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) override;
    QSGNode* updatePaintNode(QSGNode* old_node, UpdatePaintNodeData* data) override;

private:
    friend class LinePlot;
    void touch(unsigned dirty);

    double xmin_ = 0, xmax_ = 0;
    double ymin_ = 0, ymax_ = 100;
    double x_major_ = 0, y_major_ = 0;
    int x_minor_ = 0, y_minor_ = 0;
    double padding_ = 1;
    bool draw_border_ = true;
    Rgba tick_color_{0.25, 0.25, 0.25, 1};
    Rgba border_color_{1, 1, 1, 1};
    double marker_x_ = std::nan("");
    Rgba marker_color_{1, 1, 1, 0.5};

    std::vector<std::unique_ptr<LinePlot>> plots_;
    std::vector<uix::PlotSeries> frame_series_;
    unsigned dirty_ = uix::PlotAllChanged;
    bool border_dirty_ = true;
    int frames_ = 0;
};

}  // namespace velmor::gauges
