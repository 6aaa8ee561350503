#include "gauges/charts/graph.h"

#include "gauges/charts/chart_math.h"
#include "uix/color/qt_color.h"

#include <QSGFlatColorMaterial>
#include <QSGGeometryNode>

#include <algorithm>

namespace velmor::gauges {

namespace {

// The border: a closed rectangle of one-pixel lines around the plot area.
class GraphBorderNode : public QSGGeometryNode {
public:
    GraphBorderNode() {
        auto* g = new QSGGeometry(QSGGeometry::defaultAttributes_Point2D(), 0);
        g->setDrawingMode(QSGGeometry::DrawLines);
        g->setLineWidth(1);
        setGeometry(g);
        setFlag(OwnsGeometry);
        setMaterial(new QSGFlatColorMaterial);
        setFlag(OwnsMaterial);
    }
    void update(const QRectF& area, bool shown, const Rgba& color) {
        static_cast<QSGFlatColorMaterial*>(material())->setColor(uix::to_qcolor(color));
        QSGGeometry* g = geometry();
        if (!shown || area.isEmpty()) {
            g->allocate(0);
        } else {
            // Line loops are not portable under the RHI: four separate lines.
            g->allocate(8);
            auto* v = g->vertexDataAsPoint2D();
            const float l = float(std::floor(area.left()) + 0.5), r = float(std::floor(area.right()) - 0.5);
            const float t = float(std::floor(area.top()) + 0.5), b = float(std::floor(area.bottom()) - 0.5);
            const float corners[5][2] = {{l, b}, {r, b}, {r, t}, {l, t}, {l, b}};
            for (int i = 0; i < 4; ++i) {
                v[2 * i].set(corners[i][0], corners[i][1]);
                v[2 * i + 1].set(corners[i + 1][0], corners[i + 1][1]);
            }
        }
        markDirty(DirtyGeometry | DirtyMaterial);
    }
};

std::vector<double> graph_majors(double lo, double hi, double major, int minor) {
    std::vector<double> out;
    for (const AxisTick& t : linear_ticks(lo, hi, major, minor))
        if (t.major) out.push_back(t.value);
    return out;
}

}  // namespace

// ---- series

void LinePlot::touch(unsigned changes, unsigned graph_dirty) {
    series_.changes |= changes;
    if (graph_) graph_->touch(graph_dirty);
}

void LinePlot::set_samples(uix::SeriesSamples samples) {
    series_.samples = std::move(samples);
    touch(uix::SeriesReset);
}

void LinePlot::appended() { touch(uix::SeriesAppended); }

void LinePlot::dropped(size_t count) {
    if (count == 0) return;
    if (!series_.samples.x) series_.samples.index_base += double(count);
    touch(uix::SeriesDropped);
}

void LinePlot::set_color(const Rgba& color) {
    if (color == series_.color) return;
    series_.color = color;
    touch(0, uix::PlotStyleChanged);
}

void LinePlot::set_range(double ymin, double ymax) {
    const auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    if (same(ymin, series_.y_min) && same(ymax, series_.y_max)) return;
    series_.y_min = ymin;
    series_.y_max = ymax;
    touch(0, uix::PlotStyleChanged);
}

// ---- graph

Graph::Graph(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents); }

Graph::~Graph() {
    for (auto& p : plots_) p->graph_ = nullptr;
}

void Graph::touch(unsigned dirty) {
    dirty_ |= dirty;
    update();
}

void Graph::set_x_window(double xmin, double xmax) {
    if (xmin == xmin_ && xmax == xmax_) return;
    xmin_ = xmin;
    xmax_ = xmax;
    touch(uix::PlotWindowChanged | uix::PlotGridChanged);
}

void Graph::set_y_range(double ymin, double ymax) {
    if (ymin == ymin_ && ymax == ymax_) return;
    ymin_ = ymin;
    ymax_ = ymax;
    touch(uix::PlotWindowChanged | uix::PlotGridChanged);
}

void Graph::set_x_ticks(double major, int minor) {
    if (major == x_major_ && minor == x_minor_) return;
    x_major_ = std::max(0.0, major);
    x_minor_ = std::max(0, minor);
    touch(uix::PlotGridChanged);
}

void Graph::set_y_ticks(double major, int minor) {
    if (major == y_major_ && minor == y_minor_) return;
    y_major_ = std::max(0.0, major);
    y_minor_ = std::max(0, minor);
    touch(uix::PlotGridChanged);
}

void Graph::set_padding(double padding) {
    if (padding == padding_) return;
    padding_ = padding;
    border_dirty_ = true;
    touch(uix::PlotWindowChanged);
}

void Graph::set_colors(const Rgba& tick, const Rgba& border) {
    tick_color_ = tick;
    border_color_ = border;
    border_dirty_ = true;
    touch(uix::PlotGridChanged);
}

void Graph::set_draw_border(bool on) {
    if (on == draw_border_) return;
    draw_border_ = on;
    border_dirty_ = true;
    update();
}

void Graph::set_marker_x(double x) {
    if (x == marker_x_ || (std::isnan(x) && std::isnan(marker_x_))) return;
    marker_x_ = x;
    touch(uix::PlotCursorChanged);
}

void Graph::set_marker_color(const Rgba& color) {
    marker_color_ = color;
    touch(uix::PlotCursorChanged);
}

QRectF Graph::plot_area() const {
    return QRectF(padding_, padding_, std::max(0.0, width() - 2 * padding_), std::max(0.0, height() - 2 * padding_));
}

LinePlot* Graph::add_plot(uix::SeriesSamples samples, const Rgba& color) {
    auto plot = std::make_unique<LinePlot>();
    plot->series_.samples = std::move(samples);
    plot->series_.color = color;
    plot->series_.line_width = LINE_WIDTH;
    plot->graph_ = this;
    plots_.push_back(std::move(plot));
    touch(uix::PlotStyleChanged);
    return plots_.back().get();
}

void Graph::remove_plot(LinePlot* plot) {
    const auto it = std::find_if(plots_.begin(), plots_.end(), [plot](const auto& p) { return p.get() == plot; });
    if (it == plots_.end()) return;
    // The nodes of the series after it now draw their successors: they start again.
    for (auto later = it + 1; later != plots_.end(); ++later) (*later)->series_.changes |= uix::SeriesReset;
    plots_.erase(it);
    touch(uix::PlotStyleChanged);
}

void Graph::clear_plots() {
    if (plots_.empty()) return;
    plots_.clear();
    touch(uix::PlotStyleChanged);
}

std::vector<double> Graph::grid_x() const {
    return xmax_ > xmin_ ? graph_majors(xmin_, xmax_, x_major_, x_minor_) : std::vector<double>{};
}

std::vector<double> Graph::grid_y() const {
    return xmax_ > xmin_ ? graph_majors(std::min(ymin_, ymax_), std::max(ymin_, ymax_), y_major_, y_minor_)
                         : std::vector<double>{};
}

void Graph::geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) {
    QQuickItem::geometryChange(new_geometry, old_geometry);
    if (new_geometry.size() != old_geometry.size()) {
        border_dirty_ = true;
        touch(uix::PlotWindowChanged);
    }
}

QSGNode* Graph::updatePaintNode(QSGNode* old_node, UpdatePaintNodeData*) {
    QSGNode* root = old_node;
    uix::PlotNode* plot = nullptr;
    GraphBorderNode* border = nullptr;
    if (!root) {
        root = new QSGNode;
        plot = new uix::PlotNode;
        border = new GraphBorderNode;
        root->appendChildNode(plot);
        root->appendChildNode(border);
        dirty_ = uix::PlotAllChanged;
        border_dirty_ = true;
    } else {
        plot = static_cast<uix::PlotNode*>(root->firstChild());
        border = static_cast<GraphBorderNode*>(root->lastChild());
    }
    ++frames_;
    uix::PlotFrame frame;
    frame.window.area = plot_area();
    frame.window.x_min = xmin_;
    frame.window.x_max = xmax_;
    frame.window.y_min = ymin_;
    frame.window.y_max = ymax_;
    frame.grid_x = grid_x();
    frame.grid_y = grid_y();
    frame.grid_color = tick_color_;
    frame.cursor_x = marker_x_;
    frame.cursor_width = 1;
    frame.cursor_color = marker_color_;

    frame_series_.resize(plots_.size());
    for (size_t i = 0; i < plots_.size(); ++i) frame_series_[i] = plots_[i]->series_;
    plot->update(frame, dirty_, frame_series_);
    for (auto& p : plots_) p->series_.changes = uix::SeriesUnchanged;
    if (border_dirty_) border->update(frame.window.area, draw_border_, border_color_);
    border_dirty_ = false;
    dirty_ = 0;
    return root;
}

}  // namespace velmor::gauges
