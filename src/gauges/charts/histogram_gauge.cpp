/*
 * Counts the finite samples of a lap into bins and paints the counts as bars over a grid. Changes
 * to the data, the cursor or the size only adjust the counts, set dirty flags and ask for a
 * repaint; updatePaintNode later turns those flags into geometry and clears them. The gauge makes
 * one view per lap, passes live samples and cursor moves to the view of that lap, and replaces the
 * whole set of views in refresh_view. A view needs its channel_data and bins set before build()
 * runs.
 */
#include "gauges/charts/histogram_gauge.h"

#include "core/color_scheme.h"
#include "core/log.h"
#include "gauges/framework/gauge_config.h"
#include "uix/color/color_sequence.h"
#include "uix/color/qt_color.h"
#include "uix/kit/quad_nodes.h"

#include <QSGFlatColorMaterial>
#include <QSGGeometryNode>
#include <QSGTransformNode>

#include <algorithm>
#include <cmath>

namespace velmor::gauges {

namespace {

// Horizontal one-pixel lines across the view at every step from its bottom.
class HistogramGridNode : public QSGGeometryNode {
public:
    HistogramGridNode() {
        auto* g = new QSGGeometry(QSGGeometry::defaultAttributes_Point2D(), 0);
        g->setDrawingMode(QSGGeometry::DrawLines);
        g->setLineWidth(1);
        setGeometry(g);
        setFlag(OwnsGeometry);
        auto* m = new QSGFlatColorMaterial;
        m->setColor(uix::to_qcolor(ColorScheme::get_dark_background()));
        setMaterial(m);
        setFlag(OwnsMaterial);
    }
    void update(double w, double h) {
        // A height of 205 gives a step of 20 and ceil(10.25) = 11 lines. The minimum of 1 keeps
        // views under ten pixels high from dividing by zero below.
        const int step = std::max(1, int(std::floor(h / 10)));
        const int lines = h > 0 ? int(std::ceil(h / step)) : 0;
        QSGGeometry* g = geometry();
        // The vertex contents are undefined after a resize and the storage may move, so the
        // pointer is fetched afterwards and both ends of a line are written again.
        g->allocate(2 * lines);
        auto* v = g->vertexDataAsPoint2D();
        for (int k = 0; k < lines; ++k) {
            const float y = float(h - k * step - 0.5);
            v[2 * k].set(0, y);
            v[2 * k + 1].set(float(w), y);
        }
        markDirty(DirtyGeometry);
    }
};

}  // namespace

// ---- one lap's view

HistogramView::HistogramView(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents, true); }

Rgba HistogramView::view_color() const {
    Rgba c = color;
    if (!simple_view) c[3] = multi_select_alpha;
    return c;
}

// highlighted_ starts at 0, which is a real bin, so highlight_on_ has to tell "bin 0" from "none
// yet".
Rgba HistogramView::bar_color(int bin) const { return bin == highlighted_ && highlight_on_ ? highlight_color : view_color(); }

void HistogramView::build() {
    // Only a live lap loses samples at its front: a recorded one is counted from its own samples.
    keeps_values_ = channel_data && channel_data->source.is_live();
    counted_.clear();
    if (keeps_values_) counted_.assign(channel_data->values.begin(), channel_data->values.end());
    highlighted_ = 0;
    highlight_on_ = false;
    recount();
}

// Rebuilds the bins from scratch. A live lap is counted from counted_, not from the shared
// samples, so callers must bring counted_ up to date first.
void HistogramView::recount() {
    ++recounts_;
    std::vector<double> values;
    const auto take = [&](const auto& from) {
        values.reserve(from.size());
        for (const double v : from)
            if (std::isfinite(v)) values.push_back(v);
    };
    if (keeps_values_) take(counted_);
    else if (channel_data) take(channel_data->values);
    // The old bins stay in histogram_ here, which is why find_largest, updatePaintNode and
    // update_data_index look at empty_ before they use them.
    if (values.empty()) {
        // Nothing to count: only the grid.
        empty_ = true;
    } else {
        histogram_.generate_histogram(values, bins);
        empty_ = false;
    }
    find_largest();
    all_dirty_ = true;
    update();
}

// Scans the bins again instead of keeping a running maximum, because samples leaving the front can
// lower the fullest bin. The matrix is marked only when the maximum really changed.
void HistogramView::find_largest() {
    int top = 0;
    if (!empty_)
        for (const int c : histogram_.bin_counts()) top = std::max(top, c);
    if (top != largest_) scale_dirty_ = true;
    largest_ = top;
}

// A pending full rewrite already covers the bar, and a bin touched by several samples between two
// frames is listed once.
void HistogramView::touch_bar(int bin) {
    if (all_dirty_ || std::find(dirty_bars_.begin(), dirty_bars_.end(), bin) != dirty_bars_.end()) return;
    dirty_bars_.push_back(bin);
}

void HistogramView::update_data(size_t appended, size_t removed) {
    if (!channel_data) return;
    if (!keeps_values_) {
        // A recorded lap changed in place: counted again from its samples.
        recount();
        return;
    }
    const auto& shared = channel_data->values;
    // Without bins there is nothing to adjust, so an empty view goes straight to a recount.
    bool out_of_range = empty_;
    // The samples that left the lap's front come out of their bins.
    for (size_t k = 0; k < removed && !counted_.empty(); ++k) {
        const double v = counted_.front();
        counted_.pop_front();
        // Once a recount is due the bins are left alone, but the loop goes on so that counted_
        // still loses its front samples.
        if (out_of_range || !std::isfinite(v)) continue;
        try {
            // The bin is looked up first so that its bar can be marked; an exception from either
            // histogram call leads to a recount.
            const int bin = histogram_.select_bin(v);
            histogram_.remove_histogram(v);
            touch_bar(bin);
        } catch (const HistogramException&) {
            out_of_range = true;
        }
    }
    // Keeps the unsigned subtraction below from wrapping when more samples are reported than the
    // lap holds.
    appended = std::min(appended, shared.size());
    for (size_t i = shared.size() - appended; i < shared.size(); ++i) {
        const double v = shared[i];
        counted_.push_back(v);
        if (out_of_range || !std::isfinite(v)) continue;
        // A value outside the lap's range so far widens it: the bins are drawn again from every
        // value (the new one among them, once). A value above the range would otherwise pile
        // into the last bin for good.
        if (v < histogram_.min_value() || v > histogram_.max_value()) {
            out_of_range = true;
            continue;
        }
        const int bin = histogram_.select_bin(v);
        histogram_.append_histogram(v);
        touch_bar(bin);
    }
    // With 100 values counted, 2 removed and 3 appended, the lap should now hold 101.
    if (counted_.size() != shared.size()) {
        // Out of step with the lap (it changed under the view): count it again from the lap.
        counted_.assign(shared.begin(), shared.end());
        out_of_range = true;
    }
    if (out_of_range) {
        recount();
        return;
    }
    find_largest();
    update();
}

void HistogramView::update_data_index(long long index) {
    if (!channel_data || index < 0 || size_t(index) >= channel_data->values.size()) return;
    const double v = channel_data->values[size_t(index)];
    // A missing sample leaves the highlight where it was.
    if (!std::isfinite(v) || empty_) return;
    int bin = 0;
    try {
        bin = histogram_.select_bin(v);
    } catch (const HistogramException&) {
        // The sample does not fit the present bins. recount() reads counted_ for a live lap, so
        // the copy is refreshed before it, and the lookup is then tried once more.
        if (keeps_values_) counted_.assign(channel_data->values.begin(), channel_data->values.end());
        recount();
        try {
            bin = histogram_.select_bin(v);
        } catch (const HistogramException&) {
            return;
        }
    }
    if (bin == highlighted_ && highlight_on_) return;
    // Both bars are marked because colours are read only when a bar is written: a move from bin 3
    // to bin 7 rewrites 3 without the highlight and 7 with it.
    touch_bar(highlighted_);
    highlighted_ = bin;
    highlight_on_ = true;
    touch_bar(bin);
    update();
}

void HistogramView::geometryChange(const QRectF& now, const QRectF& before) {
    QQuickItem::geometryChange(now, before);
    // Bar widths follow the width and the matrix follows the height; a mere change of position
    // needs neither.
    if (now.size() != before.size()) {
        all_dirty_ = true;
        scale_dirty_ = true;
        update();
    }
}

// Qt calls this while the GUI thread is blocked, so the members can be read without a lock. A null
// old_node means the tree must be built anew, with both flags set because the new nodes are still
// blank.
QSGNode* HistogramView::updatePaintNode(QSGNode* old_node, UpdatePaintNodeData*) {
    auto* root = old_node;
    if (!root) {
        root = new QSGNode;
        root->appendChildNode(new HistogramGridNode);
        auto* t = new QSGTransformNode;
        t->appendChildNode(new uix::QuadsNode);
        root->appendChildNode(t);
        all_dirty_ = true;
        scale_dirty_ = true;
    }
    // The casts rely on the order of creation above: the grid first, then the transform with the
    // quads as its child.
    auto* grid = static_cast<HistogramGridNode*>(root->firstChild());
    auto* scale = static_cast<QSGTransformNode*>(grid->nextSibling());
    auto* bars = static_cast<uix::QuadsNode*>(scale->firstChild());
    const int n = empty_ ? 0 : int(histogram_.bin_counts().size());
    // A width of 200 with 20 bins gives 10 pixels per bin, drawn as a 9 pixel bar and a 1 pixel
    // gap. Bars narrower than the gap are held at zero width.
    const double bw = n > 0 ? width() / n : 0;
    // Bar k in count units upwards from the view's bottom; the matrix scales to the fullest bin.
    const auto write = [&](int k) {
        const int c = histogram_.bin_counts()[size_t(k)];
        if (c <= 0) bars->clear_quad(k);
        else bars->set_quad(k, QRectF(k * bw, -double(c), std::max(0.0, bw - 1), double(c)), bar_color(k));
    };
    last_written_ = 0;
    // A changed bin count makes the single dirty indexes meaningless, so everything is written
    // again.
    if (all_dirty_ || bars->count() != n) {
        grid->update(width(), height());
        bars->reset(n);
        for (int k = 0; k < n; ++k) write(k);
        last_written_ = n;
    } else {
        for (const int k : dirty_bars_)
            if (k >= 0 && k < n) {
                write(k);
                ++last_written_;
            }
    }
    dirty_bars_.clear();
    all_dirty_ = false;
    bars->sync();
    if (scale_dirty_) {
        // Points are scaled first, then moved to the bottom edge. At height 100 with a fullest bin
        // of 25 the factor is 4, so a count of 5, stored as y = -5, ends at 80. The minimum of 1
        // avoids dividing by zero for an empty view.
        QMatrix4x4 m;
        m.translate(0, float(height()));
        m.scale(1, float(height() / std::max(1, largest_)));
        scale->setMatrix(m);
        scale_dirty_ = false;
    }
    return root;
}

// ---- the gauge

HistogramGauge::HistogramGauge(QQuickItem* parent) : BaseGauge(parent) {}


HistogramView* HistogramGauge::view_of(const SourceRef& lap) const {
    for (const auto& [ref, view] : views_)
        if (ref == lap) return view;
    return nullptr;
}

void HistogramGauge::add_results(const std::vector<std::string>& channels, const GaugeResults& results) {
    // A lap that lacks a channel asked for is not shown.
    if (!add_complete_lap(gauge_data_, channels, results)) return;
    schedule_refresh_view();
}

void HistogramGauge::remove_channel(const std::string& channel, const SourceRef& lap) {
    remove_series_lap(gauge_data_, channel, lap);
    schedule_refresh_view();
}

// The lap is not needed, as the refresh rebuilds the views of all laps.
void HistogramGauge::clear_data(const SourceRef&) { schedule_refresh_view(); }

void HistogramGauge::refresh_view() {
    for (auto& [lap, view] : views_) {
        // Taking the view out of the item tree hides it at once, while deleteLater keeps the
        // object alive until control is back in the event loop.
        view->setParentItem(nullptr);
        view->deleteLater();
    }
    views_.clear();
    if (gauge_data_.empty()) return;
    // Only the first channel held is drawn.
    const std::vector<ChannelDataPtr>& laps = gauge_data_.front().second;
    const bool single = laps.size() == 1;
    for (const ChannelDataPtr& data : laps) {
        const GaugeOverrides o = select_overrides(*data, "Channel", true);
        auto* view = new HistogramView(this);
        view->channel_data = data;
        // A single lap uses the channel's own colour; several laps need lap colours to be told
        // apart.
        view->color = single ? o.base_color.value_or(WHITE_RGBA)
                             : (color_sequence() ? color_sequence()->get_color(data->source) : WHITE_RGBA);
        view->highlight_color = HIGHLIGHT_COLOR;
        view->multi_select_alpha = MULTI_SELECT_ALPHA;
        view->simple_view = single;
        view->bins = DEFAULT_BINS;
        view->setSize(size());
        // Comes after the fields are set, since build() counts from channel_data into bins.
        view->build();
        views_.emplace_back(data->source, view);
    }
}

void HistogramGauge::geometryChange(const QRectF& now, const QRectF& before) {
    BaseGauge::geometryChange(now, before);
    for (auto& [lap, view] : views_) view->setSize(now.size());
}

void HistogramGauge::update_data(const SourceRef& lap, size_t appended, size_t removed) {
    if (HistogramView* v = view_of(lap)) v->update_data(appended, removed);
}

void HistogramGauge::update_data_index(const SourceRef& lap, long long index) {
    if (HistogramView* v = view_of(lap)) v->update_data_index(index);
}

}  // namespace velmor::gauges
