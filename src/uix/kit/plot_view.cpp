/*
 * Turns property writes and notices about samples into the flags the next frame needs. A setter
 * that sees a new value stores it in frame_, passes its flag to touch() and emits its signal; a
 * notice sets bits in the series' own changes instead. updatePaintNode then recomputes the grid
 * lines if the window or a step may have changed, hands frame, flags and series to the PlotNode
 * and clears dirty_, so that a later change counts for the following frame.
 */
#include "uix/kit/plot_view.h"

#include "uix/color/qt_color.h"

#include <cmath>

namespace velmor::uix {

namespace {

// More grid lines than this in one direction are not drawn (a step far too small for the window).
constexpr int PLOT_MAX_GRID_LINES = 512;

Rgba pv_rgba(const QColor& c) { return {c.redF(), c.greenF(), c.blueF(), c.alphaF()}; }

// With step 0.5 and a window of 0.7 to 2.1, k runs from ceil(1.4) = 2 to floor(4.2) = 4, giving
// 1.0, 1.5 and 2.0. Each value is k * step, so rounding errors do not add up along the window. The
// negated tests also turn away a NaN step or bound.
std::vector<double> pv_multiples(double step, double lo, double hi) {
    std::vector<double> out;
    if (!(step > 0) || !(hi >= lo)) return out;
    const double first = std::ceil(lo / step);
    const double last = std::floor(hi / step);
    if (last - first >= PLOT_MAX_GRID_LINES) return out;
    for (double k = first; k <= last; ++k) out.push_back(k * step);
    return out;
}

}  // namespace

PlotView::PlotView(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents); }

void PlotView::touch(unsigned dirty) {
    dirty_ |= dirty;
    update();
}

void PlotView::set_x_window(double x_min, double x_max) {
    if (x_min == frame_.window.x_min && x_max == frame_.window.x_max) return;
    frame_.window.x_min = x_min;
    frame_.window.x_max = x_max;
    touch(PlotWindowChanged);
    emit windowChanged();
}

void PlotView::set_x_min(qreal v) { set_x_window(v, frame_.window.x_max); }
void PlotView::set_x_max(qreal v) { set_x_window(frame_.window.x_min, v); }

void PlotView::set_y_min(qreal v) {
    if (v == frame_.window.y_min) return;
    frame_.window.y_min = v;
    touch(PlotWindowChanged);
    emit windowChanged();
}

void PlotView::set_y_max(qreal v) {
    if (v == frame_.window.y_max) return;
    frame_.window.y_max = v;
    touch(PlotWindowChanged);
    emit windowChanged();
}

void PlotView::set_x_grid_step(qreal v) {
    if (v == x_grid_step_) return;
    x_grid_step_ = v;
    touch(PlotGridChanged);
    emit gridChanged();
}

void PlotView::set_y_grid_step(qreal v) {
    if (v == y_grid_step_) return;
    y_grid_step_ = v;
    touch(PlotGridChanged);
    emit gridChanged();
}

QColor PlotView::grid_color() const { return to_qcolor(frame_.grid_color); }

void PlotView::set_grid_color(const QColor& c) {
    if (pv_rgba(c) == frame_.grid_color) return;
    frame_.grid_color = pv_rgba(c);
    touch(PlotGridChanged);
    emit gridChanged();
}

void PlotView::set_cursor_x(qreal x) {
    // NaN compares unequal to itself, so without the second test clearing an already cleared
    // cursor would signal a change.
    if (x == frame_.cursor_x || (std::isnan(x) && std::isnan(frame_.cursor_x))) return;
    frame_.cursor_x = x;
    touch(PlotCursorChanged);
    emit cursorChanged();
}

QColor PlotView::cursor_color() const { return to_qcolor(frame_.cursor_color); }

void PlotView::set_cursor_color(const QColor& c) {
    if (pv_rgba(c) == frame_.cursor_color) return;
    frame_.cursor_color = pv_rgba(c);
    touch(PlotCursorChanged);
    emit cursorChanged();
}

int PlotView::add_series(SeriesSamples samples, const Rgba& color, double line_width) {
    series_.push_back({std::move(samples), color, line_width, SeriesReset});
    touch(PlotStyleChanged);
    return int(series_.size()) - 1;
}

void PlotView::series_appended(int i) {
    if (i < 0 || i >= series_count()) return;
    series_[size_t(i)].changes |= SeriesAppended;
    update();
}

void PlotView::series_dropped(int i, int count) {
    if (i < 0 || i >= series_count() || count <= 0) return;
    PlotSeries& s = series_[size_t(i)];
    // Without an x buffer a sample's x is index_base plus its index. Dropping 10 samples at base
    // 100 makes the base 110, so the remaining samples keep their x.
    if (!s.samples.x) s.samples.index_base += count;
    s.changes |= SeriesDropped;
    update();
}

void PlotView::series_reset(int i) {
    if (i < 0 || i >= series_count()) return;
    series_[size_t(i)].changes |= SeriesReset;
    update();
}

void PlotView::clear_series() {
    series_.clear();
    update();
}

void PlotView::geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) {
    QQuickItem::geometryChange(new_geometry, old_geometry);
    // The area starts at 0, 0 in item coordinates, so moving the item changes nothing in the
    // nodes.
    if (new_geometry.size() != old_geometry.size()) touch(PlotWindowChanged);
}

void PlotView::fill_grid_lines() {
    const PlotWindow& w = frame_.window;
    frame_.grid_x = pv_multiples(x_grid_step_, w.x_min, w.x_max);
    // The y window may run downwards (y_min above y_max), while pv_multiples returns nothing
    // unless lo <= hi.
    frame_.grid_y = pv_multiples(y_grid_step_, std::min(w.y_min, w.y_max), std::max(w.y_min, w.y_max));
}

QSGNode* PlotView::updatePaintNode(QSGNode* old_node, UpdatePaintNodeData*) {
    auto* root = static_cast<PlotNode*>(old_node);
    if (!root) {
        root = new PlotNode;
        // A new tree has no layer filled yet, so flags gathered so far are not enough.
        dirty_ = PlotAllChanged;
    }
    frame_.window.area = QRectF(0, 0, width(), height());
    if (dirty_ & (PlotWindowChanged | PlotGridChanged)) fill_grid_lines();
    root->update(frame_, dirty_, series_);
    dirty_ = 0;
    return root;
}

}  // namespace velmor::uix
