/*
 * Plots one channel against another as dots, a set per lap, optionally coloured by a heat channel.
 * Changes of channels, laps or size schedule refresh_view, which rebuilds the laps' dots and marks
 * all nodes dirty. Live samples take a shorter path once a redraw has run: update_data edits the
 * dot queues and counts drops and appends, and updatePaintNode replays those counts on the kept
 * buffers and then clears them. The cursor dots have a dirty flag of their own, so moving the
 * cursor does not rebuild the laps' dots.
 */
#include "gauges/charts/scatterplot_gauge.h"

#include "core/color_scheme.h"
#include "core/log.h"
#include "gauges/charts/heat_legend.h"
#include "gauges/framework/gauge_config.h"
#include "gauges/map/trackmap_gauge.h"
#include "uix/color/color_sequence.h"
#include "uix/color/qt_color.h"
#include "uix/kit/quad_nodes.h"

#include <QSGFlatColorMaterial>
#include <QSGGeometryNode>

#include <algorithm>
#include <cmath>

namespace velmor::gauges {

namespace {

// The grid: one-pixel lines, and the rings as polylines (a ring 2 wide as two beside each other).
class ScatterGridNode : public QSGGeometryNode {
public:
    ScatterGridNode() {
        auto* g = new QSGGeometry(QSGGeometry::defaultAttributes_Point2D(), 0);
        g->setDrawingMode(QSGGeometry::DrawLines);
        g->setLineWidth(1);
        setGeometry(g);
        // The ownership flags make the node delete its geometry, and below its material, when it
        // is destroyed.
        setFlag(OwnsGeometry);
        auto* m = new QSGFlatColorMaterial;
        m->setColor(uix::to_qcolor(ColorScheme::get_medium_background()));
        setMaterial(m);
        setFlag(OwnsMaterial);
    }
    void update(const ScatterGrid& grid) {
        constexpr int SEGMENTS = 96;
        int rings = 0;
        for (const ScatterRing& r : grid.rings) rings += r.width > 1 ? 2 : 1;
        QSGGeometry* g = geometry();
        // The vertex count must match the writes below exactly: two per line and 192 per ring
        // pass. Rings of widths 1, 2, 1 and 2 take 6 passes, so 1152 vertices.
        g->allocate(int(2 * grid.lines.size()) + 2 * SEGMENTS * rings);
        auto* v = g->vertexDataAsPoint2D();
        int at = 0;
        for (const QLineF& l : grid.lines) {
            // On the pixel centres, as one-pixel lines are drawn sharp.
            const bool flat = l.y1() == l.y2();
            const float dx = flat ? 0 : 0.5f, dy = flat ? 0.5f : 0;
            v[at++].set(float(l.x1()) + dx, float(l.y1()) + dy);
            v[at++].set(float(l.x2()) + dx, float(l.y2()) + dy);
        }
        for (const ScatterRing& r : grid.rings)
            for (int pass = 0; pass < (r.width > 1 ? 2 : 1); ++pass) {
                // The second pass lies one pixel further in on every side, which makes the ring
                // look two pixels wide.
                const QRectF e = r.rect.adjusted(pass, pass, -pass, -pass);
                const QPointF c = e.center();
                for (int k = 0; k < SEGMENTS; ++k) {
                    const double a0 = 2 * M_PI * k / SEGMENTS, a1 = 2 * M_PI * (k + 1) / SEGMENTS;
                    v[at++].set(float(c.x() + e.width() / 2 * std::cos(a0)), float(c.y() + e.height() / 2 * std::sin(a0)));
                    v[at++].set(float(c.x() + e.width() / 2 * std::cos(a1)), float(c.y() + e.height() / 2 * std::sin(a1)));
                }
            }
        markDirty(DirtyGeometry);
    }
};

const Json& sc_tab_channel(const Json& config, const char* tab) { return config_at(config, {tab, "channel"}); }

// A live lap that has no samples yet is not missing any: it starts empty, and a redraw follows
// only data changes, not its samples, so the note would stay over its dots.
bool sc_no_data(const ChannelData& d) {
    if (d.values.empty()) return !d.source.is_live();
    // Only the first value is looked at: a channel that starts with NaN is listed in the note.
    return std::isnan(d.values[0]);
}

}  // namespace

// ---- a lap's dots

int ScatterLapDots::dot_for(long long index) const {
    if (samples.empty()) return -1;
    // Dots hold sample numbers counted since the redraw, so the current index is shifted by what
    // has been trimmed since. The result is the last dot at or before that sample: with dots at 0,
    // 3 and 6 and nothing trimmed, index 4 gives dot 1.
    const long long at = index + trimmed;
    const auto it = std::upper_bound(samples.begin(), samples.end(), at);
    // The sample lies before the first dot, for example because its own dot was trimmed or its
    // value is missing; the first dot stands in.
    if (it == samples.begin()) return 0;
    return int(it - samples.begin()) - 1;
}

// ---- the drawing

ScatterDots::ScatterDots(ScatterplotGauge* gauge, QQuickItem* parent) : QQuickItem(parent), gauge_(gauge) {
    setFlag(ItemHasContents, true);
}

// Qt runs this on the render thread while the GUI thread is blocked, which is why the gauge's
// state can be read and its flags cleared here without a lock.
QSGNode* ScatterDots::updatePaintNode(QSGNode* old_node, UpdatePaintNodeData*) {
    ScatterplotGauge& g = *gauge_;
    QSGNode* root = old_node;
    if (!root) {
        root = new QSGNode;
        root->appendChildNode(new ScatterGridNode);
        cursor_node_ = new uix::QuadsNode(uix::QuadShape::Disc);  // the cursor dots, one slot a lap
        root->appendChildNode(cursor_node_);
        // Without an old root the kept lap pointers belong to a tree that is gone, so they are
        // forgotten and everything is filled again.
        lap_nodes_.clear();
        g.nodes_dirty_ = true;
    }
    auto* grid = static_cast<ScatterGridNode*>(root->firstChild());
    if (g.nodes_dirty_) {
        // Until the first redraw has run the grid stays empty.
        grid->update(g.redrawn_ ? scatter_grid(width(), height(), g.plus_minus_) : ScatterGrid{});
        // The laps' nodes are kept across redraws (their buffers too, where the count stays).
        while (lap_nodes_.size() > g.laps_.size()) {
            root->removeChildNode(lap_nodes_.back());
            // Removing a child only detaches it, so the node has to be deleted as well.
            delete lap_nodes_.back();
            lap_nodes_.pop_back();
        }
        while (lap_nodes_.size() < g.laps_.size()) {
            lap_nodes_.push_back(new uix::QuadsNode(uix::QuadShape::Disc));
            // Children are painted in order; staying before the cursor node keeps the cursor dots
            // above each lap's dots.
            root->insertChildNodeBefore(lap_nodes_.back(), cursor_node_);
        }
        for (size_t l = 0; l < g.laps_.size(); ++l) {
            ScatterLapDots& d = *g.laps_[l];
            uix::QuadsNode* dots = lap_nodes_[l];
            dots->reset(int(d.corners.size()));
            for (size_t i = 0; i < d.corners.size(); ++i)
                dots->set_quad(int(i), QRectF(d.corners[i], QSizeF(g.dot_size_, g.dot_size_)), d.colors[i]);
            dots->sync();
            // The full fill already contains the pending changes; left standing, they would be
            // applied a second time in the next frame.
            d.pending_drop = d.pending_append = 0;
        }
        // The laps may have changed in number or order, and cursor slots go by lap position.
        g.cursors_dirty_ = true;
        g.nodes_dirty_ = false;
    } else {
        for (size_t l = 0; l < g.laps_.size() && l < lap_nodes_.size(); ++l) {
            ScatterLapDots& d = *g.laps_[l];
            uix::QuadsNode* dots = lap_nodes_[l];
            if (d.pending_drop > 0) dots->drop_front(d.pending_drop);
            const size_t count = d.corners.size();
            // The newest dots are at the end. Some may have been dropped again before this frame,
            // so the count is limited to what is left: 3 pending with 2 dots left appends 2.
            for (size_t i = count - std::min(count, size_t(d.pending_append)); i < count; ++i)
                dots->append(QRectF(d.corners[i], QSizeF(g.dot_size_, g.dot_size_)), d.colors[i]);
            d.pending_drop = d.pending_append = 0;
            dots->sync();
        }
    }
    if (g.cursors_dirty_) {
        if (cursor_node_->count() != int(g.laps_.size())) cursor_node_->reset(int(g.laps_.size()));
        for (size_t i = 0; i < g.laps_.size(); ++i)
            cursor_node_->set_quad(int(i), QRectF(g.laps_[i]->cursor_corner, QSizeF(g.cursor_size_, g.cursor_size_)),
                                   g.laps_[i]->cursor_color);
        cursor_node_->sync();
        g.cursors_dirty_ = false;
    }
    return root;
}

// ---- the gauge

ScatterplotGauge::ScatterplotGauge(QQuickItem* parent) : BaseGauge(parent) {
    stencil_ = new BoxStencil(this);
    dots_ = new ScatterDots(this, stencil_);
    place_area();
}

ScatterplotGauge::~ScatterplotGauge() = default;

const ScatterLapDots* ScatterplotGauge::dots_of(const SourceRef& lap) const {
    for (const auto& d : laps_)
        if (d->lap == lap) return d.get();
    return nullptr;
}

// The pointer leads into gauge_data_ and holds only until that series changes. It is null when the
// tab names no channel or the channel has no data here.
const std::vector<ChannelDataPtr>* ScatterplotGauge::data_of(const Json& tab_channel) const {
    if (!tab_channel.is_string()) return nullptr;
    for (const auto& [name, list] : gauge_data_)
        if (name == tab_channel.get<std::string>()) return &list;
    return nullptr;
}

void ScatterplotGauge::schedule_redraw() {
    // The trigger is made on first use; later requests restart the same one instead of adding
    // another.
    if (!redraw_trigger_) redraw_trigger_ = Clock::instance().create_trigger(this, REDRAW_TRIGGER, [this] { refresh_view(); });
    redraw_trigger_->restart();
}

void ScatterplotGauge::destroy_gauge() {
    // A redraw still waiting must not run on a gauge that is being taken down.
    if (redraw_trigger_) redraw_trigger_->cancel();
    BaseGauge::destroy_gauge();
}

void ScatterplotGauge::add_results(const std::vector<std::string>& channels, const GaugeResults& results) {
    // Without a redraw here a lap that was not added leaves the present drawing as it is.
    if (!add_complete_lap(gauge_data_, channels, results)) return;
    schedule_redraw();
}

void ScatterplotGauge::remove_channel(const std::string& channel, const SourceRef& lap) {
    remove_series_lap(gauge_data_, channel, lap);
    schedule_redraw();
}

// Nothing is erased here: the redraw builds the dots from what the channel data holds by then.
void ScatterplotGauge::clear_data(const SourceRef&) { schedule_redraw(); }

// The dots item fills the stencil from its origin, so dot corners are relative to the plot area
// and not to the gauge. It depends on plus_minus_, which must be up to date before the call.
void ScatterplotGauge::place_area() {
    area_ = scatter_plot_area(size(), plus_minus_);
    stencil_->setPosition(area_.topLeft());
    stencil_->setSize(area_.size());
    dots_->setSize(area_.size());
}

void ScatterplotGauge::geometryChange(const QRectF& now, const QRectF& before) {
    BaseGauge::geometryChange(now, before);
    // A pure move changes nothing inside. A new size does, because dot corners are stored in
    // pixels and have to be computed again.
    if (now.size() == before.size() || !stencil_) return;
    place_area();
    emit labelsChanged();
    schedule_redraw();
}

Rgba ScatterplotGauge::dot_color(const ScatterLapDots& d, size_t i) const {
    if (d.heat) {
        // The heat channel can be shorter than the other two, so an index past its end is treated
        // as a missing value.
        const double v = i < d.heat->values.size() ? d.heat->values[i] : NAN;
        Rgba c = HeatLegend::color_of(v, d.heat_overrides.minval, d.heat_overrides.maxval);
        c[3] = 0.5;
        return c;
    }
    Rgba c = d.color;
    c[3] = 0.5;
    return c;
}

void ScatterplotGauge::add_dot(ScatterLapDots& d, size_t i) {
    if (i >= d.x->values.size() || i >= d.y->values.size()) return;
    const double x = d.x->values[i], y = d.y->values[i];
    // A sample with a missing coordinate gets no dot, so dot positions and sample indices can
    // differ even at a stride of 1; the samples queue records which is which.
    if (std::isnan(x) || std::isnan(y)) return;
    d.corners.push_back(scatter_corner(x, y, d.x_overrides, d.y_overrides, area_.width(), area_.height(), dot_radius_));
    d.colors.push_back(dot_color(d, i));
    // The three queues grow and shrink together, so one position refers to the same dot in each.
    // Adding trimmed gives a number that stays valid when samples leave the front, which requires
    // trimmed to be current before this call.
    d.samples.push_back((long long)i + d.trimmed);
}

void ScatterplotGauge::refresh_view() {
    // A direct call also serves a redraw that is still waiting.
    if (redraw_trigger_) redraw_trigger_->cancel();
    // A plot needs an x and a y channel; with fewer than two the previous drawing stays as it was.
    if (gauge_data_.size() < 2) return;
    ++redraws_;
    laps_.clear();
    const Json& cfg = config();
    const std::vector<ChannelDataPtr>* xs = data_of(sc_tab_channel(cfg, "X Axis"));
    const std::vector<ChannelDataPtr>* ys = data_of(sc_tab_channel(cfg, "Y Axis"));
    const std::vector<ChannelDataPtr>* heats = data_of(sc_tab_channel(cfg, "Heat"));
    const Json& xname = sc_tab_channel(cfg, "X Axis");
    const Json& yname = sc_tab_channel(cfg, "Y Axis");
    x_label_ = xname.is_string() ? QString::fromStdString(xname.get<std::string>()) : QString();
    y_label_ = yname.is_string() ? QString::fromStdString(yname.get<std::string>()) : QString();

    // Channels some lap has no samples of.
    std::vector<std::string> missing;
    // A list is null when its tab has no channel or no data. Each channel is named once, however
    // many laps lack it.
    for (const auto* list : {xs, ys, heats})
        if (list)
            for (const ChannelDataPtr& d : *list)
                if (sc_no_data(*d) && std::find(missing.begin(), missing.end(), d->channel) == missing.end())
                    missing.push_back(d->channel);
    std::string note;
    for (const std::string& m : missing) note += (note.empty() ? "" : ",") + m;
    note_ = note.empty() ? QString() : QString::fromStdString("No data for " + note);

    heat_visible_ = heats != nullptr;
    heat_title_ = heat_visible_ ? QString::fromStdString(sc_tab_channel(cfg, "Heat").get<std::string>()) : QString();
    // With a single lap the colour is looked up by the channel pair; with several it goes by lap,
    // so that they can be told apart.
    const bool single = gauge_data_.front().second.size() == 1;

    if (xs && ys) {
        // The captions and the form of the area come from the pairs' overrides (the last stands).
        plus_minus_ = false;
        const size_t pairs = std::min(xs->size(), ys->size());
        for (size_t i = 0; i < pairs; ++i) {
            const GaugeOverrides xo = select_overrides(*(*xs)[i], "X Axis", false);
            const GaugeOverrides yo = select_overrides(*(*ys)[i], "Y Axis", false);
            x_label_ = QString::fromStdString(scatter_caption(xo, (*xs)[i]->channel));
            y_label_ = QString::fromStdString(scatter_caption(yo, (*ys)[i]->channel));
            plus_minus_ = xo.is_plus_minus_gauge() && yo.is_plus_minus_gauge();
        }
        // The order matters: plus_minus_ decides the area, the area the dot size, and add_dot
        // below uses both to place its corners.
        place_area();
        const double m = std::min(area_.width(), area_.height());
        dot_size_ = m * DOT_SIZE_PCT;
        dot_radius_ = dot_size_ / 2;
        cursor_size_ = m * HIGHLIGHTED_DOT_SIZE_PCT;
        // A quarter of the cursor dot's size is the shift that centres it on a dot half as large:
        // 16 over 8 needs 4 on each side.
        cursor_offset_ = cursor_size_ * 0.25;

        for (size_t i = 0; i < pairs; ++i) {
            const ChannelDataPtr& x = (*xs)[i];
            const ChannelDataPtr& y = (*ys)[i];
            // Pairs are formed by position in the two lists, so both entries must be of the same
            // lap; a pair that is not gets logged and skipped.
            if (!(x->source == y->source)) {
                log_error("ScatterplotGauge: inconsistent source_ref: {} {}", x->source.text(), y->source.text());
                continue;
            }
            auto d = std::make_unique<ScatterLapDots>();
            d->lap = x->source;
            d->x = x;
            d->y = y;
            if (heats)
                for (const ChannelDataPtr& h : *heats)
                    if (h->source == x->source) d->heat = h;
            d->x_overrides = select_overrides(*x, "X Axis", false);
            d->y_overrides = select_overrides(*y, "Y Axis", false);
            if (d->heat) {
                d->heat_overrides = select_overrides(*d->heat, "Heat", false);
                // The gauge has one heat range for its legend, so the last lap with heat data sets
                // it, while each lap's dots are coloured by that lap's own range.
                heat_min_ = d->heat_overrides.minval;
                heat_max_ = d->heat_overrides.maxval;
            }
            if (color_sequence())
                d->color = single ? color_sequence()->get_color(x->channel + "," + y->channel) : color_sequence()->get_color(d->lap);
            // Only samples present in every used channel can become dots, so the shortest one sets
            // the limit.
            size_t n = std::min(x->values.size(), y->values.size());
            if (d->heat) n = std::min(n, d->heat->values.size());
            // 9000 samples give a stride of 3, so samples 0, 3, 6 and so on are drawn, about 3000
            // dots.
            d->stride = scatter_stride(x->values.size());
            for (size_t k = 0; k < n; k += size_t(d->stride)) add_dot(*d, k);
            d->cursor_corner = {0, 0};
            laps_.push_back(std::move(d));
        }
    }
    // From here on update_data works in place; before this the first redraw picks up whatever
    // samples have arrived.
    redrawn_ = true;
    nodes_dirty_ = true;
    dots_->update();
    emit labelsChanged();
}

void ScatterplotGauge::update_data(const SourceRef& lap, size_t appended, size_t removed) {
    if (!redrawn_) return;
    ScatterLapDots* d = nullptr;
    for (auto& l : laps_)
        if (l->lap == lap) d = l.get();
    if (!d) return;
    // Dots of the samples that left the front go; each dot knows its sample, so a dot that
    // stood for several samples goes with the first of them.
    d->trimmed += (long long)removed;
    int dropped = 0;
    while (!d->samples.empty() && d->samples.front() < d->trimmed) {
        d->samples.pop_front();
        d->corners.pop_front();
        d->colors.pop_front();
        ++dropped;
    }
    // Every new sample is a dot, whatever the stride of the redraw.
    size_t n = std::min(d->x->values.size(), d->y->values.size());
    if (d->heat) n = std::min(n, d->heat->values.size());
    // The pending count is taken from the growth of the queue and not from appended, as samples
    // with missing values add no dot.
    const size_t before = d->corners.size();
    // The new samples are the last ones: with n = 100 and 5 appended, indices 95 to 99 are
    // visited. The inner minimum keeps the unsigned start from wrapping when more were appended
    // than exist.
    for (size_t i = n - std::min(n, appended); i < n; ++i) add_dot(*d, i);
    // The ring drops in order, then appends.
    d->pending_drop += dropped;
    d->pending_append += int(d->corners.size() - before);
    dots_->update();
}

void ScatterplotGauge::update_data_index(const SourceRef& lap, long long index) {
    ScatterLapDots* d = nullptr;
    for (auto& l : laps_)
        if (l->lap == lap) d = l.get();
    if (!d || d->corners.empty()) return;  // a lap without dots has no cursor dot
    // There is at least one dot here, so dot_for does not return -1 and the cast below is valid.
    const int k = d->dot_for(index);
    d->cursor_corner = d->corners[size_t(k)] - QPointF(cursor_offset_, cursor_offset_);
    d->cursor_color = HIGHLIGHT_COLOR;
    // Only the cursor slots are marked for rewriting; the laps' dot buffers keep their contents.
    cursors_dirty_ = true;
    dots_->update();
}

}  // namespace velmor::gauges
