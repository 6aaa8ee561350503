/*
 * Holds the plain point series a graph draws and turns their data points into item coordinates.
 * Each setter that really alters a series goes through changed(), which marks it dirty and tells
 * its graph, if it has one. The drawing() methods compute afresh from the points and the current
 * params on each call and keep no result, so a new window or area needs no change to the points.
 */
#include "gauges/charts/mesh_line_plot.h"

#include "gauges/charts/graph.h"

#include <algorithm>
#include <array>

namespace velmor::gauges {

namespace {

// At most about this many points of a thinned line reach the renderer.
constexpr double THINNED_POINTS = 1000;

// Minus infinity marks a value without a logarithm; plot_map tests for it instead of computing
// with it.
double axis_value(double v, bool log) {
    if (!log) return v;
    return v > 0 ? std::log10(v) : -INFINITY;
}

}  // namespace

QPointF plot_map(const PlotParams& p, double x, double y) {
    const double lx0 = axis_value(p.xmin, p.xlog), lx1 = axis_value(p.xmax, p.xlog);
    const double ly0 = axis_value(p.ymin, p.ylog), ly1 = axis_value(p.ymax, p.ylog);
    // Pixels per axis unit: a window of 0 to 100 over 200 pixels gives 2, so x = 25 lies 50 pixels
    // right of the left edge. An empty window would divide by zero, hence the fixed ratio.
    const double rx = lx1 != lx0 ? p.area.width() / (lx1 - lx0) : 1;
    const double ry = ly1 != ly0 ? p.area.height() / (ly1 - ly0) : 1;
    // A value that has no logarithm sits on the area's edge.
    const double px = std::isinf(axis_value(x, p.xlog)) ? p.area.left() : p.area.left() + (axis_value(x, p.xlog) - lx0) * rx;
    const double py = std::isinf(axis_value(y, p.ylog)) ? p.area.bottom()
                                                        : p.area.bottom() - (axis_value(y, p.ylog) - ly0) * ry;
    // Points far outside the window stay within a bounded coordinate range, while a line towards
    // them still leaves the area in roughly the right direction.
    constexpr double FAR = 1e6;
    return {std::clamp(px, -FAR, FAR), std::clamp(py, -FAR, FAR)};
}

std::vector<QPointF> iterate_points(const std::vector<QPointF>& points, const PlotParams& p) {
    std::vector<QPointF> out;
    if (points.empty()) return out;
    size_t low = 0, high = points.size() - 1;
    bool have_high = false;
    for (size_t i = 0; i < points.size(); ++i) {
        const double x = points[i].x();
        if (std::isnan(x)) continue;
        // Later points overwrite earlier ones, so low ends at the last point before the window and
        // the line enters from outside the left edge.
        if (x < p.xmin) low = i;
        if (x < p.xmax) {
            high = i;
            have_high = true;
        }
    }
    if (!have_high) high = points.size() - 1;
    // With 2500 points between low and high the stride is 2, with 1999 it is 1, so somewhat more
    // than 1000 points can remain.
    const size_t stride = std::max<size_t>(1, size_t(std::floor(double(high > low ? high - low : 0) / THINNED_POINTS)));
    // Counting starts at index 0 and not at low, so the same points are picked while the window
    // pans at an unchanged stride.
    for (size_t i = 0; i < points.size(); i += stride) {
        const QPointF& q = points[i];
        if (std::isnan(q.x()) || std::isnan(q.y())) break;
        if (i < low || i > high) continue;
        out.push_back(plot_map(p, q.x(), q.y()));
    }
    return out;
}

PointPlot::~PointPlot() {
    if (graph_) graph_->remove_plot(this);
}

void PointPlot::changed() {
    dirty_ = true;
    if (graph_) graph_->point_plot_changed();
}

void PointPlot::set_points(std::vector<QPointF> points) {
    points_ = std::move(points);
    changed();
}

void PointPlot::append_point(QPointF point) {
    points_.push_back(point);
    changed();
}

void PointPlot::drop_front(size_t count) {
    count = std::min(count, points_.size());
    if (count == 0) return;
    points_.erase(points_.begin(), points_.begin() + std::ptrdiff_t(count));
    changed();
}

void PointPlot::set_color(const Rgba& color) {
    if (color == color_) return;
    color_ = color;
    changed();
}

void PointPlot::set_range(double ymin, double ymax) {
    // NaN never equals itself, so without this test setting the graph's range again would count as
    // a change each time.
    const auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    if (same(ymin, ymin_) && same(ymax, ymax_)) return;
    ymin_ = ymin;
    ymax_ = ymax;
    changed();
}

bool MeshLinePlot::set_mode(const std::string& mode) {
    static const std::array<const char*, 5> modes{"line_strip", "lines", "points", "triangle_strip", "triangles"};
    if (std::find(modes.begin(), modes.end(), mode) == modes.end()) return false;
    if (mode != mode_) {
        mode_ = mode;
        changed();
    }
    return true;
}

std::vector<QPointF> MeshLinePlot::drawing() const {
    std::vector<QPointF> out;
    out.reserve(points().size());
    // A point that is not finite is left out, so a line strip joins its two neighbours directly.
    for (const QPointF& q : points())
        if (std::isfinite(q.x()) && std::isfinite(q.y())) out.push_back(plot_map(params(), q.x(), q.y()));
    return out;
}

std::vector<QPointF> MeshStemPlot::drawing() const {
    std::vector<QPointF> out;
    out.reserve(2 * points().size());
    for (const QPointF& q : points()) {
        if (!std::isfinite(q.x()) || !std::isfinite(q.y())) continue;
        // The foot is y = 0 even when the range excludes it: on 10 to 20 it lies below the area.
        // On a log axis it falls on the bottom edge.
        out.push_back(plot_map(params(), q.x(), 0));
        out.push_back(plot_map(params(), q.x(), q.y()));
    }
    return out;
}

}  // namespace velmor::gauges
