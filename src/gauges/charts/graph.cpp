#include "gauges/charts/graph.h"

#include "gauges/charts/chart_math.h"
#include "uix/color/qt_color.h"
#include "uix/fonts/fonts.h"
#include "uix/kit/glyph_text.h"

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
    if (dirty & (uix::PlotWindowChanged | uix::PlotGridChanged)) labels_changed();
    update();
}

void Graph::labels_changed() {
    if (layout_dirty_) return;
    layout_dirty_ = true;
    if (window()) polish();
}

void Graph::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickItem::itemChange(change, data);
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
    for (auto* t : {x_title_item_, y_title_item_})
        if (t) style_text(t);
    for (auto* t : x_label_items_) style_text(t);
    for (auto* t : y_label_items_) style_text(t);
    labels_changed();
    update();
}

QStringList Graph::x_label_texts() const {
    const_cast<Graph*>(this)->ensure_layout();
    QStringList out;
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

uix::GlyphText* Graph::y_title_item() const {
    const_cast<Graph*>(this)->ensure_layout();
    return y_title_item_;
}

const GraphLabelLayout& Graph::label_layout() const {
    const_cast<Graph*>(this)->ensure_layout();
    return labels_;
}

void Graph::ensure_layout() {
    if (!layout_dirty_) return;
    layout_dirty_ = false;
    const QRectF before = area_;
    GraphLabelInput in;
    in.width = width();
    in.height = height();
    in.padding = padding_;
    in.xmin = xmin_;
    in.xmax = xmax_;
    in.ymin = std::min(ymin_, ymax_);
    in.ymax = std::max(ymin_, ymax_);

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
    title(y_title_item_, y_title_, in.y_title);

    // One label per major tick; the items are kept for the next layout (spares hidden).
    const auto labels = [this](bool on, std::vector<double> ticks, std::vector<uix::GlyphText*>& items,
                               std::vector<double>& ticks_out, std::vector<LabelSize>& sizes) {
        if (!on) ticks.clear();
        while (items.size() < ticks.size()) items.push_back(make_text());
        for (size_t i = 0; i < items.size(); ++i) {
            if (i >= ticks.size()) {
                items[i]->setVisible(false);
                continue;
            }
            items[i]->set_text(QString::fromStdString(format_tick(label_format_, ticks[i])));
            sizes.push_back({items[i]->advance(), items[i]->layout().height()});
        }
        ticks_out = std::move(ticks);
    };
    labels(x_grid_label_, x_grid_label_ ? grid_x() : std::vector<double>{}, x_label_items_, in.x_ticks, in.x_labels);
    labels(y_grid_label_, y_grid_label_ ? grid_y() : std::vector<double>{}, y_label_items_, in.y_ticks, in.y_labels);

    labels_ = layout_graph_labels(in);
    const auto place = [](uix::GlyphText* t, const LabelBox& b, bool shown) {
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
        y_title_item_->setRotation(-90);
        y_title_item_->setPosition({b.x + b.width / 2 - in.y_title.width / 2, b.y + b.height / 2 - in.y_title.height / 2});
    }
    area_ = QRectF(labels_.area.x, labels_.area.y, labels_.area.width, labels_.area.height);
    if (area_ != before) {
        border_dirty_ = true;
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
    const_cast<Graph*>(this)->ensure_layout();
    return area_;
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
    frame.window.area = area_;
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
