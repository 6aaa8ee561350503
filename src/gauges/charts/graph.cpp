/*
 * Draws a chart's plot area with its grid, tick marks, border, labels, cursor line and series.
 * Setters store a value and set dirty bits, mostly through touch, which asks for a repaint and,
 * for window and grid changes, a new label layout. The layout runs in ensure_layout, from
 * updatePolish or from a getter that needs it sooner, and yields the plot area. updatePaintNode
 * then builds a frame from that area, hands the line series to the shared plot node and the point
 * series to their own nodes, and clears the bits.
 */
#include "gauges/charts/graph.h"

#include "gauges/charts/chart_math.h"
#include "gauges/charts/rotate_label.h"
#include "uix/color/qt_color.h"
#include "uix/fonts/fonts.h"
#include "uix/kit/glyph_text.h"
#include "uix/kit/tinted_texture_node.h"

#include <QQuickWindow>
#include <QSGFlatColorMaterial>
#include <QSGGeometryNode>
#include <QSGSimpleRectNode>

#include <QImage>

#include <algorithm>
#include <tuple>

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
            // No vertices draw nothing, so the node can stay in the tree while the border is off.
            g->allocate(0);
        } else {
            // Line loops are not portable under the RHI: four separate lines.
            g->allocate(8);
            auto* v = g->vertexDataAsPoint2D();
            // Half a pixel inside the area puts the lines on pixel centres: an area from 10 to 110
            // gives 10.5 and 109.5.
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

// Values come back on the drawn scale: log10 of the data with log set, the data itself without.
std::vector<AxisTick> graph_ticks(double lo, double hi, double major, int minor, bool log) {
    return log ? log_ticks(lo, hi, major, minor) : linear_ticks(lo, hi, major, minor);
}

// The majors in data units, so a log tick of 2 comes back as 100.
std::vector<double> graph_majors(const std::vector<AxisTick>& ticks, bool log) {
    std::vector<double> out;
    for (const AxisTick& t : ticks)
        if (t.major) out.push_back(log ? std::pow(10.0, t.value) : t.value);
    return out;
}

// A log window of 1 to 1000 becomes 0 to 3. One that reaches 0 or below has no logarithm and comes
// back as the empty window 0 to 0, which update_point_nodes tests for before drawing points.
std::pair<double, double> graph_drawn_window(double lo, double hi, bool log) {
    if (!log) return {lo, hi};
    if (!(lo > 0) || !(hi > 0)) return {0, 0};
    return {std::log10(lo), std::log10(hi)};
}

std::shared_ptr<const SampleBuffer<double>> graph_log_buffer(const uix::SeriesSamples& s, bool x_axis) {
    std::vector<double> out(s.size());
    for (size_t i = 0; i < out.size(); ++i) {
        const double v = x_axis ? s.x_at(i) : s.y_at(i);
        // Zero, negative and NaN samples all become NaN; each keeps its slot, so sample indices
        // stay the same as in the source.
        out[i] = v > 0 ? std::log10(v) : std::nan("");
    }
    return std::make_shared<const SampleBuffer<double>>(std::move(out));
}

// A 1 x 64 ramp of grey up and down (premultiplied alpha): the smooth line's cross-section.
QImage graph_smooth_ramp() {
    QImage ramp(64, 1, QImage::Format_RGBA8888_Premultiplied);
    for (int i = 0; i < 64; ++i) {
        // t rises from near 0 at the ends to near 1 in the middle, and the factor of 1.6 flattens
        // the top: texels 20 to 43 are full, and the 20 on each side fade down to 6 at the end.
        const double t = 1 - std::abs((i + 0.5) / 32.0 - 1);
        const int g = int(std::lround(255 * std::clamp(t * 1.6, 0.0, 1.0)));
        // Equal colour and alpha is white in premultiplied form, which leaves the colour to the
        // tint set in fill.
        ramp.setPixel(i, 0, qRgba(g, g, g, g));
    }
    return ramp;
}

QSGGeometry::DrawingMode graph_mesh_mode(const std::string& mode) {
    if (mode == "lines") return QSGGeometry::DrawLines;
    if (mode == "points") return QSGGeometry::DrawPoints;
    if (mode == "triangle_strip") return QSGGeometry::DrawTriangleStrip;
    if (mode == "triangles") return QSGGeometry::DrawTriangles;
    return QSGGeometry::DrawLineStrip;
}

// A point series' node: a flat-coloured mesh, or for a smooth line the ramp-textured quads.
class PointPlotNode : public QSGNode {
public:
    // Exactly one of mesh and smooth is set here and fill branches on which, so a node cannot
    // change its kind; update_point_nodes makes new nodes instead.
    explicit PointPlotNode(PointPlot::Kind kind) : kind(kind) {
        if (kind == PointPlot::Kind::SmoothLine) {
            smooth = new uix::TintedTextureNode;
            auto* g = new QSGGeometry(QSGGeometry::defaultAttributes_TexturedPoint2D(), 0);
            g->setDrawingMode(QSGGeometry::DrawTriangles);
            smooth->setGeometry(g);
            smooth->setFlag(OwnedByParent);
            appendChildNode(smooth);
        } else {
            mesh = new QSGGeometryNode;
            auto* g = new QSGGeometry(QSGGeometry::defaultAttributes_Point2D(), 0);
            g->setLineWidth(1);
            mesh->setGeometry(g);
            mesh->setFlag(QSGNode::OwnsGeometry);
            mesh->setMaterial(new QSGFlatColorMaterial);
            mesh->setFlag(QSGNode::OwnsMaterial);
            mesh->setFlag(OwnedByParent);
            appendChildNode(mesh);
        }
    }

    void fill(const PointPlot& plot, QQuickWindow* window) {
        const std::vector<QPointF> pts = plot.drawing();
        if (mesh) {
            static_cast<QSGFlatColorMaterial*>(mesh->material())->setColor(uix::to_qcolor(plot.color()));
            QSGGeometry* g = mesh->geometry();
            // A kind other than MeshStem that reaches this line is cast to MeshLinePlot, so a new
            // kind needs a branch of its own before it.
            g->setDrawingMode(plot.kind() == PointPlot::Kind::MeshStem
                                  ? QSGGeometry::DrawLines
                                  : graph_mesh_mode(static_cast<const MeshLinePlot&>(plot).mode()));
            g->allocate(int(pts.size()));
            auto* v = g->vertexDataAsPoint2D();
            for (size_t i = 0; i < pts.size(); ++i) v[i].set(float(pts[i].x()), float(pts[i].y()));
            mesh->markDirty(QSGNode::DirtyGeometry | QSGNode::DirtyMaterial);
            return;
        }
        // The texture needs a window and is made once; later fills change only the tint and the
        // quads.
        if (!smooth->has_texture() && window) smooth->set_image(window, graph_smooth_ramp(), false);
        smooth->set_tint(plot.color());
        // One quad per segment, across it from u = 0 to 1: the ramp's full width is twice the
        // line's, so its faded edges lie either side of the line.
        const double half = SmoothLinePlot::LINE_WIDTH;
        QSGGeometry* g = smooth->geometry();
        // Three points give two segments and 12 vertices; none or one gives no quad.
        const int segments = pts.size() > 1 ? int(pts.size()) - 1 : 0;
        g->allocate(6 * segments);
        auto* v = g->vertexDataAsTexturedPoint2D();
        for (int i = 0; i < segments; ++i) {
            const QPointF a = pts[size_t(i)], b = pts[size_t(i) + 1];
            const QPointF d = b - a;
            const double len = std::hypot(d.x(), d.y());
            // The normal is the direction turned a quarter and scaled to half: a segment along (1,
            // 0) gives (0, half). Two equal points would divide by zero, so they take a fixed
            // normal and a quad without length.
            const QPointF n = len > 0 ? QPointF(-d.y() / len, d.x() / len) * half : QPointF(0, half);
            // Reach half a width past both ends, so the joints close.
            const QPointF t = len > 0 ? d / len * (half / 2) : QPointF();
            const QPointF a0 = a - t + n, a1 = a - t - n, b0 = b + t + n, b1 = b + t - n;
            // Two triangles share the edge from a1 to b0; a0 and b0 lie on the side of u = 0, a1
            // and b1 on that of u = 1.
            auto* q = v + 6 * i;
            q[0].set(float(a0.x()), float(a0.y()), 0, 0.5f);
            q[1].set(float(a1.x()), float(a1.y()), 1, 0.5f);
            q[2].set(float(b0.x()), float(b0.y()), 0, 0.5f);
            q[3].set(float(a1.x()), float(a1.y()), 1, 0.5f);
            q[4].set(float(b1.x()), float(b1.y()), 1, 0.5f);
            q[5].set(float(b0.x()), float(b0.y()), 0, 0.5f);
        }
        smooth->markDirty(QSGNode::DirtyGeometry);
    }

    PointPlot::Kind kind;
    QSGGeometryNode* mesh = nullptr;
    uix::TintedTextureNode* smooth = nullptr;
};

}  // namespace

// ---- series

void LinePlot::touch(unsigned changes, unsigned graph_dirty) {
    // Changes gather until the next paint has passed them on and resets them.
    series_.changes |= changes;
    if (graph_) graph_->touch(graph_dirty);
}

void LinePlot::set_samples(uix::SeriesSamples samples) {
    series_.samples = std::move(samples);
    // The cached log copy is only marked here, and remade when log_samples is next asked for.
    log_stale_ = true;
    touch(uix::SeriesReset);
}

void LinePlot::appended() {
    log_stale_ = true;
    touch(uix::SeriesAppended);
}

// Starts from a copy of the source samples and replaces just the axes drawn as log, so the other
// axis keeps the source's buffer. The cache holds for one pair of flags; set_log marks it stale
// when they change.
const uix::SeriesSamples& LinePlot::log_samples(bool xlog, bool ylog) {
    if (log_stale_) {
        log_samples_ = series_.samples;
        if (series_.samples.y) {
            if (xlog) log_samples_.x = graph_log_buffer(series_.samples, true);
            if (ylog) log_samples_.y = graph_log_buffer(series_.samples, false);
        }
        log_stale_ = false;
    }
    return log_samples_;
}

void LinePlot::dropped(size_t count) {
    if (count == 0) return;
    log_stale_ = true;
    // Without an x buffer the position comes from the index, so the base moves up by the samples
    // dropped: after 100 are dropped from a base of 0, the first one left still stands at 100.
    if (!series_.samples.x) series_.samples.index_base += double(count);
    touch(uix::SeriesDropped);
}

void LinePlot::set_color(const Rgba& color) {
    if (color == series_.color) return;
    series_.color = color;
    touch(0, uix::PlotStyleChanged);
}

void LinePlot::set_range(double ymin, double ymax) {
    // NaN differs from itself, so a plain comparison would take two NaN limits for a change on
    // each call.
    const auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    if (same(ymin, series_.y_min) && same(ymax, series_.y_max)) return;
    series_.y_min = ymin;
    series_.y_max = ymax;
    touch(0, uix::PlotStyleChanged);
}

// ---- graph

Graph::Graph(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents);
    // Made under an item that is in a window already: no scene change will ask for the layout.
    if (window()) polish();
}

Graph::~Graph() {
    for (auto& p : plots_) p->graph_ = nullptr;
}

void Graph::touch(unsigned dirty) {
    dirty_ |= dirty;
    // The labels and the plot area depend on the window and the ticks; cursor and style changes
    // skip the layout.
    if (dirty & (uix::PlotWindowChanged | uix::PlotGridChanged)) labels_changed();
    update();
}

void Graph::labels_changed() {
    // Already marked means a polish was asked for, or will be when the item enters a window.
    if (layout_dirty_) return;
    layout_dirty_ = true;
    if (window()) polish();
}

void Graph::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickItem::itemChange(change, data);
    // Makes up for a layout marked while there was no window, when labels_changed could not ask
    // for a polish.
    if (change == ItemSceneChange && data.window && layout_dirty_) polish();
}

void Graph::updatePolish() {
    QQuickItem::updatePolish();
    ensure_layout();
}

uix::GlyphText* Graph::make_text() {
    auto* t = new uix::GlyphText(this);
    style_text(t);
    return t;
}

void Graph::style_text(uix::GlyphText* t) const {
    QFont font(uix::font_family_for_weight(label_bold_ ? QStringLiteral("bold") : QStringLiteral("regular")));
    // Rounded to whole pixels and kept at 1 or more, as Qt does not accept a pixel size of 0 or
    // below.
    font.setPixelSize(std::max(1, int(std::lround(font_size_))));
    t->set_font(font);
    t->set_color(label_color_);
}

void Graph::set_titles(const QString& x_title, const QString& y_title) {
    if (x_title == x_title_ && y_title == y_title_) return;
    x_title_ = x_title;
    y_title_ = y_title;
    labels_changed();
    update();
}

void Graph::set_grid_labels(bool x, bool y) {
    if (x == x_grid_label_ && y == y_grid_label_) return;
    x_grid_label_ = x;
    y_grid_label_ = y;
    labels_changed();
    update();
}

void Graph::set_label_format(const std::string& format) {
    if (format == label_format_) return;
    label_format_ = format;
    labels_changed();
    update();
}

void Graph::set_label_style(double pixel_size, const QColor& color, bool bold) {
    if (pixel_size == font_size_ && color == label_color_ && bold == label_bold_) return;
    font_size_ = pixel_size;
    label_color_ = color;
    label_bold_ = bold;
    // Items that exist are restyled at once; those made later get the style when they are made.
    for (uix::GlyphText* t : {x_title_item_, static_cast<uix::GlyphText*>(y_title_item_)})
        if (t) style_text(t);
    for (auto* t : x_label_items_) style_text(t);
    for (auto* t : y_label_items_) style_text(t);
    labels_changed();
    update();
}

QStringList Graph::x_label_texts() const {
    // The layout is put off until needed, so the getters run it first; the cast is there because
    // they are const.
    const_cast<Graph*>(this)->ensure_layout();
    QStringList out;
    // Stops at the laid out count, since x_label_items_ may hold hidden spares from a layout with
    // more ticks.
    for (size_t i = 0; i < labels_.x_labels.size(); ++i) out << x_label_items_[i]->text();
    return out;
}

QStringList Graph::y_label_texts() const {
    const_cast<Graph*>(this)->ensure_layout();
    QStringList out;
    for (size_t i = 0; i < labels_.y_labels.size(); ++i) out << y_label_items_[i]->text();
    return out;
}

uix::GlyphText* Graph::x_title_item() const {
    const_cast<Graph*>(this)->ensure_layout();
    return x_title_item_;
}

RotateLabel* Graph::y_title_item() const {
    const_cast<Graph*>(this)->ensure_layout();
    return y_title_item_;
}

const GraphLabelLayout& Graph::label_layout() const {
    const_cast<Graph*>(this)->ensure_layout();
    return labels_;
}

void Graph::ensure_layout() {
    if (!layout_dirty_) return;
    // Cleared first, so that a getter called during the layout, such as plot_area from a
    // plot_areaChanged handler, returns at once instead of running it again.
    layout_dirty_ = false;
    const QRectF before = area_;
    GraphLabelInput in;
    in.width = width();
    in.height = height();
    in.padding = padding_;
    std::tie(in.xmin, in.xmax) = x_window_drawn();
    std::tie(in.ymin, in.ymax) = y_window_drawn();
    if (in.ymin > in.ymax) std::swap(in.ymin, in.ymax);

    // Sets the text before measuring, as the layout needs the size of the new text. An empty title
    // hides its item and leaves the size as it was passed in.
    const auto title = [this](uix::GlyphText*& item, const QString& text, LabelSize& size) {
        if (text.isEmpty()) {
            if (item) item->setVisible(false);
            return;
        }
        if (!item) item = make_text();
        item->set_text(text);
        item->setVisible(true);
        size = {item->advance(), item->layout().height()};
        item->setSize({size.width, size.height});
    };
    title(x_title_item_, x_title_, in.x_title);
    if (!y_title_.isEmpty() && !y_title_item_) {
        y_title_item_ = new RotateLabel(this);
        style_text(y_title_item_);
        y_title_item_->set_angle(90);
    }
    {
        // The lambda takes a plain GlyphText reference, so it gets a local copy of the pointer.
        // The item already exists when there is a text, so the lambda never makes one that only
        // the copy would know.
        uix::GlyphText* y = y_title_item_;
        title(y, y_title_, in.y_title);
    }

    // One label per major tick; the items are kept for the next layout (spares hidden).
    // Tick positions on the drawn scale, the label the value (10 to the tick on a log axis).
    const auto majors = [](const std::vector<AxisTick>& ticks) {
        std::vector<double> out;
        for (const AxisTick& t : ticks)
            if (t.major) out.push_back(t.value);
        return out;
    };
    const auto labels = [this](bool on, std::vector<double> ticks, std::vector<uix::GlyphText*>& items,
                               std::vector<double>& ticks_out, std::vector<LabelSize>& sizes, bool log) {
        if (!on) ticks.clear();
        while (items.size() < ticks.size()) items.push_back(make_text());
        for (size_t i = 0; i < items.size(); ++i) {
            if (i >= ticks.size()) {
                items[i]->setVisible(false);
                continue;
            }
            items[i]->set_text(QString::fromStdString(format_tick(label_format_, log ? std::pow(10.0, ticks[i]) : ticks[i])));
            sizes.push_back({items[i]->advance(), items[i]->layout().height()});
        }
        ticks_out = std::move(ticks);
    };
    labels(x_grid_label_, x_grid_label_ ? majors(ticks_x()) : std::vector<double>{}, x_label_items_, in.x_ticks,
           in.x_labels, xlog_);
    labels(y_grid_label_, y_grid_label_ ? majors(ticks_y()) : std::vector<double>{}, y_label_items_, in.y_ticks,
           in.y_labels, ylog_);

    // Needs the measured sizes gathered above, and decides the plot area as well as where each
    // text goes.
    labels_ = layout_graph_labels(in);
    const auto place = [](uix::GlyphText* t, const LabelBox& b, bool shown) {
        // Emptied as well as hidden, so the label text getters give an empty string for labels
        // that are not shown.
        if (!shown) t->set_text(QString());
        t->setVisible(shown);
        t->setPosition({b.x, b.y});
        t->setSize({b.width, b.height});
    };
    for (size_t i = 0; i < labels_.x_labels.size(); ++i)
        place(x_label_items_[i], labels_.x_labels[i], labels_.x_labels_shown);
    for (size_t i = 0; i < labels_.y_labels.size(); ++i)
        place(y_label_items_[i], labels_.y_labels[i], labels_.y_labels_shown);
    if (x_title_item_ && !x_title_.isEmpty()) x_title_item_->setPosition({labels_.x_title.x, labels_.x_title.y});
    if (y_title_item_ && !y_title_.isEmpty()) {
        // Turned about its centre into the column's box.
        const LabelBox& b = labels_.y_title;
        y_title_item_->place_centred(QRectF(b.x, b.y, b.width, b.height));
    }
    area_ = QRectF(labels_.area.x, labels_.area.y, labels_.area.width, labels_.area.height);
    if (area_ != before) {
        border_dirty_ = true;
        // A moved area changes where the curves fall in pixels. The bit is set directly, as touch
        // would mark the layout dirty again from inside the layout.
        dirty_ |= uix::PlotWindowChanged;
        update();
        emit plot_areaChanged();
    }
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
    // Negative spacings are stored as 0, which linear_ticks and log_ticks answer with no ticks.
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

void Graph::set_log(bool xlog, bool ylog) {
    if (xlog == xlog_ && ylog == ylog_) return;
    xlog_ = xlog;
    ylog_ = ylog;
    // Each series starts again, since switching a scale changes the samples that are drawn and not
    // just the window.
    for (auto& p : plots_) {
        p->log_stale_ = true;
        p->series_.changes |= uix::SeriesReset;
    }
    point_plots_dirty_ = true;
    touch(uix::PlotWindowChanged | uix::PlotGridChanged);
}

void Graph::set_grid(bool x, bool y) {
    if (x == x_grid_ && y == y_grid_) return;
    x_grid_ = x;
    y_grid_ = y;
    touch(uix::PlotGridChanged);
}

void Graph::set_background_color(const Rgba& color) {
    if (color == background_color_) return;
    background_color_ = color;
    border_dirty_ = true;
    update();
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
    // NaN equals no number, so setting NaN again is tested by itself to avoid a needless repaint.
    if (x == marker_x_ || (std::isnan(x) && std::isnan(marker_x_))) return;
    marker_x_ = x;
    touch(uix::PlotCursorChanged);
}

void Graph::set_marker_color(const Rgba& color) {
    marker_color_ = color;
    touch(uix::PlotCursorChanged);
}

QRectF Graph::plot_area() const {
    const_cast<Graph*>(this)->ensure_layout();
    return area_;
}

// The graph owns the plot; the pointer returned is good until remove_plot, clear_plots or the end
// of the graph deletes it.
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

// The plot is held but not owned. Null or a plot already here is ignored, and one that belongs to
// another graph is taken from it first, so that two graphs do not draw it.
void Graph::add_plot(PointPlot* plot) {
    if (!plot || std::find(point_plots_.begin(), point_plots_.end(), plot) != point_plots_.end()) return;
    if (plot->graph_) plot->graph_->remove_plot(plot);
    plot->graph_ = this;
    point_plots_.push_back(plot);
    point_plot_changed();
}

void Graph::remove_plot(PointPlot* plot) {
    const auto it = std::find(point_plots_.begin(), point_plots_.end(), plot);
    if (it == point_plots_.end()) return;
    (*it)->graph_ = nullptr;
    point_plots_.erase(it);
    point_plot_changed();
}

void Graph::point_plot_changed() {
    // Set even when the list becomes empty, so that the next paint still calls update_point_nodes
    // and the old nodes go.
    point_plots_dirty_ = true;
    update();
}

void Graph::clear_plots() {
    if (plots_.empty()) return;
    plots_.clear();
    touch(uix::PlotStyleChanged);
}

std::pair<double, double> Graph::x_window_drawn() const { return graph_drawn_window(xmin_, xmax_, xlog_); }

std::pair<double, double> Graph::y_window_drawn() const { return graph_drawn_window(ymin_, ymax_, ylog_); }

std::vector<AxisTick> Graph::ticks_x() const {
    return xmax_ > xmin_ ? graph_ticks(xmin_, xmax_, x_major_, x_minor_, xlog_) : std::vector<AxisTick>{};
}

std::vector<AxisTick> Graph::ticks_y() const {
    return xmax_ > xmin_ ? graph_ticks(std::min(ymin_, ymax_), std::max(ymin_, ymax_), y_major_, y_minor_, ylog_)
                         : std::vector<AxisTick>{};
}

std::vector<double> Graph::grid_x() const { return graph_majors(ticks_x(), xlog_); }

std::vector<double> Graph::grid_y() const { return graph_majors(ticks_y(), ylog_); }

void Graph::update_point_nodes(QSGNode* layer, bool all) {
    // The nodes follow the series one to one; a different list or kind makes them again.
    if (drawn_point_plots_ != point_plots_) {
        while (QSGNode* n = layer->firstChild()) {
            layer->removeChildNode(n);
            delete n;
        }
        for (PointPlot* p : point_plots_) layer->appendChildNode(new PointPlotNode(p->kind()));
        // Remembered so the next paint can compare the lists by pointer and order. New nodes are
        // empty, so each one must be filled.
        drawn_point_plots_ = point_plots_;
        all = true;
    }
    const auto [x0, x1] = x_window_drawn();
    const auto [y0, y1] = y_window_drawn();
    QSGNode* n = layer->firstChild();
    // Plots and nodes are walked side by side, which holds because the rebuild above keeps them
    // equal in number and order.
    for (PointPlot* p : point_plots_) {
        PlotParams params;
        params.xlog = xlog_;
        params.ylog = ylog_;
        params.xmin = xmin_;
        params.xmax = xmax_;
        // A plot's own y range counts only with both ends set; otherwise it follows the graph's.
        const bool own = !std::isnan(p->ymin_) && !std::isnan(p->ymax_);
        params.ymin = own ? p->ymin_ : ymin_;
        params.ymax = own ? p->ymax_ : ymax_;
        params.area = area_;
        // An axis that cannot be drawn (a log axis reaching 0) draws no point.
        if (!(x1 > x0) || (ylog_ && !(y1 != y0))) params.area = QRectF();
        // Refilled only on a changed window, list, plot or parameters, so a cursor move alone
        // leaves the meshes as they are.
        if (all || p->dirty_ || !(params == p->params_)) {
            p->params_ = params;
            p->dirty_ = false;
            static_cast<PointPlotNode*>(n)->fill(*p, window());
        }
        n = n->nextSibling();
    }
}

void Graph::geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) {
    QQuickItem::geometryChange(new_geometry, old_geometry);
    if (new_geometry.size() != old_geometry.size()) {
        // The background rectangle is set in the border's branch of updatePaintNode, so a new size
        // has to mark it too.
        border_dirty_ = true;
        touch(uix::PlotWindowChanged);
    }
}

// Relies on the child order made in updatePaintNode: background, plot node, border.
uix::PlotNode* Graph::plot_node(QSGNode* root) {
    return static_cast<uix::PlotNode*>(root->firstChild()->nextSibling());
}

// Qt may call this on the render thread while the GUI thread waits, so the item's fields can be
// read here.
QSGNode* Graph::updatePaintNode(QSGNode* old_node, UpdatePaintNodeData*) {
    QSGNode* root = old_node;
    uix::PlotNode* plot = nullptr;
    GraphBorderNode* border = nullptr;
    QSGSimpleRectNode* background = nullptr;
    if (!root) {
        root = new QSGNode;
        background = new QSGSimpleRectNode;
        // The cursor line lies under the grid and the curves, over the background.
        plot = new uix::PlotNode(uix::CursorLayer::bottom);
        border = new GraphBorderNode;
        root->appendChildNode(background);
        root->appendChildNode(plot);
        root->appendChildNode(border);
        // New nodes hold nothing yet: all bits are set, and the list of drawn point plots is
        // emptied so that their nodes are made again.
        dirty_ = uix::PlotAllChanged;
        border_dirty_ = true;
        drawn_point_plots_.clear();
    } else {
        background = static_cast<QSGSimpleRectNode*>(root->firstChild());
        plot = plot_node(root);
        border = static_cast<GraphBorderNode*>(root->lastChild());
    }
    const bool window_dirty = dirty_ & uix::PlotWindowChanged;
    ++frames_;
    uix::PlotFrame frame;
    frame.window.area = area_;
    std::tie(frame.window.x_min, frame.window.x_max) = x_window_drawn();
    std::tie(frame.window.y_min, frame.window.y_max) = y_window_drawn();
    // Majors across the area with the axis' grid on, else short marks; minors always marks.
    const auto ticks = [](const std::vector<AxisTick>& all, bool grid, std::vector<double>& lines,
                          std::vector<uix::TickMark>& marks) {
        for (const AxisTick& t : all) {
            if (t.major && grid) lines.push_back(t.value);
            else marks.push_back({t.value, t.major ? MAJOR_TICK_LENGTH : MINOR_TICK_LENGTH});
        }
    };
    ticks(ticks_x(), x_grid_, frame.grid_x, frame.marks_x);
    ticks(ticks_y(), y_grid_, frame.grid_y, frame.marks_y);
    frame.grid_color = tick_color_;
    // A marker at or below 0 has no place on a log axis and becomes NaN; one at 100 goes to 2.
    frame.cursor_x = xlog_ ? (marker_x_ > 0 ? std::log10(marker_x_) : std::nan("")) : marker_x_;
    frame.cursor_width = 1;
    frame.cursor_color = marker_color_;
    frame.cursor_span = {0, std::max(1.0, height())};

    frame_series_.resize(plots_.size());
    for (size_t i = 0; i < plots_.size(); ++i) {
        // Copied with its pending changes, so the node sees them; they are reset only after the
        // update.
        frame_series_[i] = plots_[i]->series_;
        if (xlog_ || ylog_) {
            // Samples on the log scale: a copy whenever they changed, every column again.
            if (plots_[i]->series_.changes != uix::SeriesUnchanged) plots_[i]->log_stale_ = true;
            frame_series_[i].samples = plots_[i]->log_samples(xlog_, ylog_);
            // The log copy is a new buffer each time, so an append or a drop cannot be drawn as a
            // small change and becomes a reset.
            if (frame_series_[i].changes != uix::SeriesUnchanged) frame_series_[i].changes = uix::SeriesReset;
        }
    }
    plot->update(frame, dirty_, frame_series_);
    for (auto& p : plots_) p->series_.changes = uix::SeriesUnchanged;
    if (border_dirty_) {
        border->update(frame.window.area, draw_border_, border_color_);
        background->setRect(QRectF(0, 0, width(), height()));
        background->setColor(uix::to_qcolor(background_color_));
    }
    border_dirty_ = false;
    // Point plots are visited at each paint while there are any, since a plot's own dirty flag is
    // looked at only there.
    if (point_plots_dirty_ || window_dirty || !point_plots_.empty()) update_point_nodes(plot->overlay_layer(), window_dirty);
    point_plots_dirty_ = false;
    dirty_ = 0;
    return root;
}

}  // namespace velmor::gauges
