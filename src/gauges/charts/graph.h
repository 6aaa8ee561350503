#pragma once
// The drawing surface of the x-y charts: an x window and a y range, grid lines at the ticks of
// both axes, a border, any number of line series clipped to the plot area (each with a y range
// of its own when it has one) and a vertical cursor line. It configures the drawing kit's plot
// node tree and hands it only what changed since the last frame: a pan or zoom is a window
// change (kept columns stay, new ones are decimated), a live sample an append to one series,
// and every change of one frame is one update. Axis titles and tick labels are glyph texts
// (children of the graph) laid out around the plot area once a frame when anything they depend
// on changed; the tick labels follow the ticks, which start at the window's left end.
//
// An axis may be logarithmic: its ticks fall every major-th decade, with minor ticks inside each
// decade, and its window, ticks, labels and points are placed on log10 of the values. Major
// ticks run across the plot area when that axis' grid is on, else they are 12 dp marks standing
// in from the area's bottom or left edge; minor ticks are 8 dp marks. Beside the line plots the
// graph draws the plain point series of mesh_line_plot.h, above them; the cursor line runs over
// the graph's whole height.

#include "core/color.h"
#include "gauges/charts/chart_math.h"
#include "gauges/charts/graph_labels.h"
#include "gauges/charts/mesh_line_plot.h"
#include "uix/kit/plot_nodes.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <cmath>
#include <memory>
#include <vector>

namespace velmor::uix {
class GlyphText;
}

namespace velmor::gauges {

class Graph;
class RotateLabel;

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
    // The samples on the log10 scale of the graph's log axes (kept until the samples change).
    const uix::SeriesSamples& log_samples(bool xlog, bool ylog);

    uix::PlotSeries series_;
    Graph* graph_ = nullptr;
    uix::SeriesSamples log_samples_;
    bool log_stale_ = true;
};

class Graph : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by its chart")

public:
    // The line width of a series (dp).
    static constexpr double LINE_WIDTH = 1.1;
    // The lengths of the tick marks (dp): a major tick's with its axis' grid off, a minor tick's.
    static constexpr double MAJOR_TICK_LENGTH = 12;
    static constexpr double MINOR_TICK_LENGTH = 8;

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
    // Logarithmic axes (tick spacing then in decades).
    void set_log(bool xlog, bool ylog);
    bool xlog() const { return xlog_; }
    bool ylog() const { return ylog_; }
    // Major ticks across the plot area (on) or as short marks (off) on each axis.
    void set_grid(bool x, bool y);
    bool x_grid() const { return x_grid_; }
    bool y_grid() const { return y_grid_; }
    // The fill of the whole graph under the grid and the series.
    void set_background_color(const Rgba& color);
    const Rgba& background_color() const { return background_color_; }
    void set_padding(double padding);
    void set_colors(const Rgba& tick, const Rgba& border);
    void set_draw_border(bool on);
    // The cursor's data x (NaN: none).
    void set_marker_x(double x);
    double marker_x() const { return marker_x_; }
    void set_marker_color(const Rgba& color);
    // The plot area in item coordinates (inside the titles and tick labels).
    QRectF plot_area() const;
    // The plot area as last laid out (no layout now; bindings read this).
    QRectF laid_out_area() const { return area_; }

    // ---- titles and tick labels ----
    // Axis titles (empty: none); the y title is turned by 90 degrees.
    void set_titles(const QString& x_title, const QString& y_title);
    // A label at every major tick of the x and of the y axis.
    void set_grid_labels(bool x, bool y);
    // The printf-style format of the tick labels ("%g"; one floating-point conversion).
    void set_label_format(const std::string& format);
    // The font size (px), colour and weight of titles and tick labels.
    void set_label_style(double pixel_size, const QColor& color, bool bold);
    // What the labels show now (empty texts when an axis' labels overlapped), for tests.
    QStringList x_label_texts() const;
    QStringList y_label_texts() const;
    const GraphLabelLayout& label_layout() const;
    uix::GlyphText* x_title_item() const;
    RotateLabel* y_title_item() const;

    // ---- series ----
    // A new series, added to the graph (drawn after those added before).
    LinePlot* add_plot(uix::SeriesSamples samples, const Rgba& color);
    // Drops the series (null or not on the graph: nothing).
    void remove_plot(LinePlot* plot);
    void clear_plots();
    int plot_count() const { return int(plots_.size()); }
    LinePlot* plot_at(int i) const { return plots_.at(size_t(i)).get(); }
    // A point series the caller owns: added once (again: nothing), drawn above the line plots.
    void add_plot(PointPlot* plot);
    void remove_plot(PointPlot* plot);
    const std::vector<PointPlot*>& point_plots() const { return point_plots_; }

    // The major tick positions the next frame draws (data units), for tests.
    std::vector<double> grid_x() const;
    std::vector<double> grid_y() const;
    // The ticks of each axis (on log10 of the values for a log axis), major and minor.
    std::vector<AxisTick> ticks_x() const;
    std::vector<AxisTick> ticks_y() const;
    // The scene-graph update outside a window (tests and benchmarks); the caller owns the node.
    QSGNode* update_nodes_for_test(QSGNode* old_node) {
        ensure_layout();
        return updatePaintNode(old_node, nullptr);
    }
    // Frames that had work, for tests.
    int frames() const { return frames_; }
    // The plot layer of a tree this graph built (under it the background, above it the border).
    static uix::PlotNode* plot_node(QSGNode* root);

signals:
    // The plot area moved or changed its size (titles or labels came, went or changed).
    void plot_areaChanged();

protected:
    void geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) override;
    QSGNode* updatePaintNode(QSGNode* old_node, UpdatePaintNodeData* data) override;
    void updatePolish() override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;

private:
    friend class LinePlot;
    friend class PointPlot;
    void touch(unsigned dirty);
    void point_plot_changed();
    // The window of an axis as drawn: log10 of its ends on a log axis (0 .. 0 when an end is not
    // above 0 there).
    std::pair<double, double> x_window_drawn() const;
    std::pair<double, double> y_window_drawn() const;
    void update_point_nodes(QSGNode* layer, bool all);
    // Lays the titles and labels out again when anything they follow changed.
    void ensure_layout();
    uix::GlyphText* make_text();
    void style_text(uix::GlyphText* t) const;
    void labels_changed();

    double xmin_ = 0, xmax_ = 0;
    double ymin_ = 0, ymax_ = 100;
    double x_major_ = 0, y_major_ = 0;
    int x_minor_ = 0, y_minor_ = 0;
    bool xlog_ = false, ylog_ = false;
    bool x_grid_ = false, y_grid_ = false;
    Rgba background_color_{0, 0, 0, 0};
    double padding_ = 1;
    bool draw_border_ = true;
    Rgba tick_color_{0.25, 0.25, 0.25, 1};
    Rgba border_color_{1, 1, 1, 1};
    double marker_x_ = std::nan("");
    Rgba marker_color_{1, 1, 1, 0.5};

    QString x_title_, y_title_;
    bool x_grid_label_ = false, y_grid_label_ = false;
    std::string label_format_ = "%g";
    double font_size_ = 15;
    QColor label_color_{179, 179, 179};
    bool label_bold_ = true;
    uix::GlyphText* x_title_item_ = nullptr;
    RotateLabel* y_title_item_ = nullptr;
    std::vector<uix::GlyphText*> x_label_items_, y_label_items_;
    GraphLabelLayout labels_;
    QRectF area_;
    bool layout_dirty_ = true;

    std::vector<std::unique_ptr<LinePlot>> plots_;
    std::vector<uix::PlotSeries> frame_series_;
    std::vector<PointPlot*> point_plots_;
    std::vector<PointPlot*> drawn_point_plots_;
    bool point_plots_dirty_ = true;
    unsigned dirty_ = uix::PlotAllChanged;
    bool border_dirty_ = true;
    int frames_ = 0;
};

}  // namespace velmor::gauges
