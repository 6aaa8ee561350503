#pragma once
// The graph's series of plain points, apart from the charts' column-thinned LinePlot: each keeps
// its (x, y) points in data units (NaN for a missing value) and is drawn by the graph in item
// coordinates inside the plot area, above the line plots, in the order it was added.
//
// MeshLinePlot draws every point, unthinned, as one mesh in a drawing mode ("line_strip",
// "lines", "points", "triangle_strip" or "triangles"); MeshStemPlot draws a vertical segment
// from y = 0 to every point; SmoothLinePlot draws the points thinned by a stride (at most about
// 1000 of them) as a 1.1 dp line whose edges fade through a grey ramp texture.
//
// The caller owns a series and adds it to one graph at a time; a series that goes leaves its
// graph.

#include "core/color.h"

#include <QPointF>
#include <QRectF>

#include <cmath>
#include <string>
#include <vector>

namespace velmor::gauges {

class Graph;

// What the graph pushes to a series: the axes' scales, the window, the series' y range and the
// plot area (item coordinates, y down).
struct PlotParams {
    bool xlog = false;
    bool ylog = false;
    double xmin = 0, xmax = 100;
    double ymin = 0, ymax = 100;
    QRectF area;
    bool operator==(const PlotParams&) const = default;
};

// The item coordinates of a data point (log axes on log10 of the value; a value of 0 or below
// there lies at the bottom or left edge), ratio 1 along an axis whose window is empty.
QPointF plot_map(const PlotParams& p, double x, double y);

// The points a thinned line draws: from the last point before the window to the last point
// inside it, every stride-th point (stride = max(1, (high - low) / 1000)); a visited point with a
// missing x or y ends the line.
std::vector<QPointF> iterate_points(const std::vector<QPointF>& points, const PlotParams& p);

class PointPlot {
public:
    enum class Kind { MeshLine, MeshStem, SmoothLine };

    virtual ~PointPlot();
    PointPlot(const PointPlot&) = delete;
    PointPlot& operator=(const PointPlot&) = delete;

    Kind kind() const { return kind_; }
    void set_points(std::vector<QPointF> points);
    void append_point(QPointF point);
    // Drops count points from the front.
    void drop_front(size_t count);
    const std::vector<QPointF>& points() const { return points_; }
    void set_color(const Rgba& color);
    const Rgba& color() const { return color_; }
    // The series' own y range; NaN for the graph's (0 is a range of its own).
    void set_range(double ymin, double ymax);
    double ymin() const { return ymin_; }
    double ymax() const { return ymax_; }
    const PlotParams& params() const { return params_; }
    Graph* graph() const { return graph_; }

    // The drawing in item coordinates: the vertices of its mesh (the stem plot's in pairs).
    virtual std::vector<QPointF> drawing() const = 0;

protected:
    explicit PointPlot(Kind kind) : kind_(kind) {}
    void changed();

private:
    friend class Graph;
    Kind kind_;
    std::vector<QPointF> points_;
    Rgba color_{1, 1, 1, 1};
    double ymin_ = std::nan("");
    double ymax_ = std::nan("");
    PlotParams params_;
    Graph* graph_ = nullptr;
    bool dirty_ = true;
};

class MeshLinePlot : public PointPlot {
public:
    MeshLinePlot() : PointPlot(Kind::MeshLine) {}
    // False (and the mode kept) for a mode the renderer has not.
    bool set_mode(const std::string& mode);
    const std::string& mode() const { return mode_; }
    std::vector<QPointF> drawing() const override;

private:
    std::string mode_ = "line_strip";
};

class MeshStemPlot : public PointPlot {
public:
    MeshStemPlot() : PointPlot(Kind::MeshStem) {}
    std::vector<QPointF> drawing() const override;
};

class SmoothLinePlot : public PointPlot {
public:
    static constexpr double LINE_WIDTH = 1.1;
    SmoothLinePlot() : PointPlot(Kind::SmoothLine) {}
    std::vector<QPointF> drawing() const override { return iterate_points(points(), params()); }
};

}  // namespace velmor::gauges
