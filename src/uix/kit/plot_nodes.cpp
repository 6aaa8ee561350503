/*
 * Scene graph nodes that draw a plot: a grid, decimated series under a clip, and a cursor.
 * PlotNode::update places the pixel columns first, because the series transform and the series
 * nodes both read them, then refreshes the parts the dirty flags name. Series vertices hold x in
 * columns from a reference and y in item coordinates. A sideways pan therefore changes the matrix
 * and fills in the columns that came into view, while a change of the y range rewrites the
 * vertices. Columns live in a ring of slots, and a slot's indices join it to the next one.
 */
#include "uix/kit/plot_nodes.h"

#include "uix/color/qt_color.h"

#include <QColor>
#include <QSGClipNode>
#include <QSGFlatColorMaterial>
#include <QSGTransformNode>

#include <algorithm>

namespace velmor::uix {

namespace {

// Vertex x is counted from the reference column; further than this from it, floats lose the
// half column, and the reference moves.
constexpr long long PLOT_REFERENCE_REACH = 1LL << 22;
// Steps this close are the same column grid (a pan recomputes the window's width in floating point).
constexpr double PLOT_STEP_TOLERANCE = 1e-9;
// Item coordinates of values far outside the window are cut here (the clip hides them).
constexpr double PLOT_FAR = 1e6;

// The node's material must be the one pn_flat_material made, since the cast is unchecked. An
// unchanged color leaves the material clean, so calling this at each update costs little.
void pn_set_flat_material(QSGGeometryNode* node, const Rgba& color) {
    auto* m = static_cast<QSGFlatColorMaterial*>(node->material());
    const QColor c = to_qcolor(color);
    if (m->color() != c) {
        m->setColor(c);
        node->markDirty(QSGNode::DirtyMaterial);
    }
}

// The node takes ownership and deletes the material with itself.
QSGFlatColorMaterial* pn_flat_material(QSGGeometryNode* node) {
    auto* m = new QSGFlatColorMaterial;
    node->setMaterial(m);
    node->setFlag(QSGNode::OwnsMaterial);
    return m;
}

}  // namespace

// A window of 0..10 over an area 200 wide from 20 puts x = 5 at 120. An empty span gives the left
// edge. The result is not cut at the area, so callers test the range first.
double PlotWindow::x_to_item(double x) const {
    const double span = x_max - x_min;
    return span > 0 ? area.left() + (x - x_min) / span * area.width() : area.left();
}

// Item y grows downward, so y_max lands on the top edge: with 0..4 over a height of 100 from 10, y
// = 3 gives 35. A flat range draws in the middle of the area.
double PlotWindow::y_to_item(double y) const {
    const double span = y_max - y_min;
    const double v = span > 0 ? area.top() + (y_max - y) / span * area.height() : area.center().y();
    return std::clamp(v, -PLOT_FAR, PLOT_FAR);
}

// ---- grid

GridNode::GridNode() {
    auto* g = new QSGGeometry(QSGGeometry::defaultAttributes_Point2D(), 0);
    g->setDrawingMode(QSGGeometry::DrawLines);
    g->setLineWidth(1);
    setGeometry(g);
    setFlag(OwnsGeometry);
    pn_flat_material(this);
}

// Builds the whole list of line ends anew, two points a line, with grid lines first and tick marks
// after. Values outside the window are left out.
void GridNode::update(const PlotWindow& w, const std::vector<double>& xs, const std::vector<double>& ys,
                      const Rgba& color, const std::vector<TickMark>& x_marks, const std::vector<TickMark>& y_marks) {
    ++fills_;
    pn_set_flat_material(this, color);
    std::vector<QPointF> points;
    const QRectF a = w.area;
    for (const double x : xs) {
        // Written as a negation so that a NaN, which fails both comparisons, is skipped too.
        if (!(x >= w.x_min && x <= w.x_max)) continue;
        // The middle of a pixel: 120.0 and 120.7 both give 120.5, so a line one pixel wide covers
        // one column of pixels and is not spread over two.
        const double px = std::floor(w.x_to_item(x)) + 0.5;
        points.push_back({px, a.top()});
        points.push_back({px, a.bottom()});
    }
    for (const double y : ys) {
        if (!(y >= w.y_min && y <= w.y_max)) continue;
        const double py = std::floor(w.y_to_item(y)) + 0.5;
        points.push_back({a.left(), py});
        points.push_back({a.right(), py});
    }
    // Marks on x grow upward from the bottom edge, those on y rightward from the left edge; a mark
    // longer than the area is cut to it.
    for (const TickMark& m : x_marks) {
        if (!(m.value >= w.x_min && m.value <= w.x_max)) continue;
        const double px = std::floor(w.x_to_item(m.value)) + 0.5;
        points.push_back({px, a.bottom()});
        points.push_back({px, a.bottom() - std::min(m.length, a.height())});
    }
    for (const TickMark& m : y_marks) {
        if (!(m.value >= w.y_min && m.value <= w.y_max)) continue;
        const double py = std::floor(w.y_to_item(m.value)) + 0.5;
        points.push_back({a.left(), py});
        points.push_back({a.left() + std::min(m.length, a.width()), py});
    }
    QSGGeometry* g = geometry();
    if (g->vertexCount() != int(points.size())) g->allocate(int(points.size()));
    auto* v = g->vertexDataAsPoint2D();
    for (size_t i = 0; i < points.size(); ++i) v[i].set(float(points[i].x()), float(points[i].y()));
    markDirty(DirtyGeometry);
}

// ---- cursor

CursorNode::CursorNode() {
    auto* g = new QSGGeometry(QSGGeometry::defaultAttributes_Point2D(), 0);
    g->setDrawingMode(QSGGeometry::DrawTriangleStrip);
    setGeometry(g);
    setFlag(OwnsGeometry);
    pn_flat_material(this);
}

// A hidden cursor is a geometry without vertices; update keeps to that.
bool CursorNode::shown() const { return geometry()->vertexCount() > 0; }

void CursorNode::update(const PlotWindow& w, double x, double width, const Rgba& color,
                        std::pair<double, double> span) {
    ++fills_;
    pn_set_flat_material(this, color);
    QSGGeometry* g = geometry();
    // A cursor outside the window, a NaN position or an empty area hides the cursor by dropping
    // its vertices.
    if (!(x >= w.x_min && x <= w.x_max) || w.area.isEmpty()) {
        if (g->vertexCount() != 0) g->allocate(0);
        markDirty(DirtyGeometry);
        return;
    }
    // At least one pixel wide in total. A width of 3 at px = 100 covers 98.5 to 101.5.
    const double half = std::max(0.5, width / 2);
    const double px = w.x_to_item(x);
    if (g->vertexCount() != 4) g->allocate(4);
    // The span is in item coordinates, as it goes into the rectangle unconverted. One that is
    // empty or reversed means the full height of the area.
    const bool own_span = span.second > span.first;
    const double top = own_span ? span.first : w.area.top();
    const double height = own_span ? span.second - span.first : w.area.height();
    QSGGeometry::updateRectGeometry(g, QRectF(px - half, top, 2 * half, height));
    markDirty(DirtyGeometry);
}

// ---- series

SeriesNode::SeriesNode() {
    // The index type must stay 32-bit: write_join and drawn_columns access the indices as unsigned
    // ints.
    auto* g = new QSGGeometry(QSGGeometry::defaultAttributes_Point2D(), 0, 0, QSGGeometry::UnsignedIntType);
    g->setDrawingMode(QSGGeometry::DrawTriangles);
    g->setVertexDataPattern(QSGGeometry::DynamicPattern);
    g->setIndexDataPattern(QSGGeometry::DynamicPattern);
    setGeometry(g);
    setFlag(OwnsGeometry);
    pn_flat_material(this);
}

// The color takes effect at once, but a new width is just noted here: the vertices carry it, so
// the next update rewrites them. Call this before update to have both in the same frame.
void SeriesNode::set_style(const Rgba& color, double line_width) {
    pn_set_flat_material(this, color);
    const double hw = std::max(0.5, line_width / 2);
    if (hw != half_width_) {
        half_width_ = hw;
        style_changed_ = true;
    }
    color_ = color;
}

// Remembers where the samples began and ended, so that the next update can tell which columns a
// drop or an append touched.
void SeriesNode::snapshot(const SeriesSamples& s) {
    sample_count_ = s.size();
    front_x_ = sample_count_ ? s.x_at(0) : 0;
    back_x_ = sample_count_ ? s.x_at(sample_count_ - 1) : 0;
}

// Writes the slot's two vertices, the top and bottom of its column, from the stored extent. Both
// are pushed out by half the line width: a hi at 40 and a lo at 60 with a half width of 1 give 39
// and 61, and a flat column still has the line's thickness. A slot with nothing to draw gets two
// equal points.
void SeriesNode::write_vertices(int slot) {
    auto* v = geometry()->vertexDataAsPoint2D() + 2 * slot;
    const long long k = column_of_slot_[size_t(slot)];
    const ColumnExtent& e = extents_[size_t(slot)];
    if (k == NO_COLUMN || !e.drawn) {
        v[0].set(0, 0);
        v[1].set(0, 0);
        return;
    }
    // Subtracted as integers before the conversion to float: column 5000000007 from reference
    // 5000000000 becomes 7.5, where the full number would lose its half.
    const auto x = float(double(k - columns_.reference) + 0.5);
    v[0].set(x, float(window_.y_to_item(e.hi) - half_width_));
    v[1].set(x, float(window_.y_to_item(e.lo) + half_width_));
}

// Fills the slot's six indices with two triangles to the following slot, wrapping at the end: with
// a capacity of 5, slot 4 joins slot 0. Slot 3 to slot 4 gives 6 7 8 and 7 9 8. The neighbor must
// hold exactly column k + 1, or the newest column could be linked to the oldest across the seam of
// the ring. Without a join the indices are all equal, which draws nothing.
void SeriesNode::write_join(int slot) {
    const int cap = columns_.capacity;
    const int next = slot + 1 == cap ? 0 : slot + 1;
    const long long k = column_of_slot_[size_t(slot)];
    const bool joined = k != NO_COLUMN && column_of_slot_[size_t(next)] == k + 1 && extents_[size_t(slot)].joins_next &&
                        extents_[size_t(next)].drawn;
    auto* i = geometry()->indexDataAsUInt() + 6 * slot;
    const auto a = quint32(2 * slot), b = quint32(2 * next);
    if (joined) {
        i[0] = a;
        i[1] = a + 1;
        i[2] = b;
        i[3] = a + 1;
        i[4] = b + 1;
        i[5] = b;
    } else {
        std::fill(i, i + 6, a);
    }
}

// Recomputes columns a to b, cut to the current window, so columns_ must be set before. It stores
// extents and records the slots in touched, where overlapping runs may repeat one; writing
// vertices and joins is left to the caller.
void SeriesNode::decimate_run(const SeriesSamples& samples, long long a, long long b, std::vector<int>& touched) {
    a = std::max(a, columns_.first);
    b = std::min(b, columns_.last);
    if (a > b) return;
    const int count = int(b - a + 1);
    run_buffer_.resize(size_t(count));
    decimate_columns(samples, columns_.grid, a, count, run_buffer_.data());
    for (int c = 0; c < count; ++c) {
        const int s = columns_.slot(a + c);
        column_of_slot_[size_t(s)] = a + c;
        extents_[size_t(s)] = run_buffer_[size_t(c)];
        touched.push_back(s);
    }
    columns_decimated_ += count;
    last_runs_.emplace_back(a, b);
}

// Starts over with all slots empty, then writes them all. Joins come after the decimation because
// each reads the extent and column of its neighbor.
void SeriesNode::rebuild(const SeriesSamples& samples, const ColumnWindow& columns) {
    columns_ = columns;
    const int cap = columns.capacity;
    QSGGeometry* g = geometry();
    if (g->vertexCount() != 2 * cap || g->indexCount() != 6 * cap) g->allocate(2 * cap, 6 * cap);
    column_of_slot_.assign(size_t(cap), NO_COLUMN);
    extents_.assign(size_t(cap), ColumnExtent{});
    std::vector<int> touched;
    if (!columns.empty()) decimate_run(samples, columns.first, columns.last, touched);
    for (int s = 0; s < cap; ++s) write_vertices(s);
    for (int s = 0; s < cap; ++s) write_join(s);
    last_vertex_slots_ = cap;
}

// Brings the geometry up to date with as little work as the changes allow: a full rebuild, or else
// just the columns that entered, left, or had samples added or dropped.
void SeriesNode::update(const SeriesSamples& samples, unsigned changes, const PlotWindow& window,
                        const ColumnWindow& columns, bool columns_moved) {
    last_runs_.clear();
    last_vertex_slots_ = 0;
    // The vertices hold y in item coordinates, so a new y range or a new top or height makes them
    // all stale. A shift in x is not tested here, as the transform takes care of it.
    const bool y_moved = !have_window_ || window.area.top() != window_.area.top() ||
                         window.area.height() != window_.area.height() || window.y_min != window_.y_min ||
                         window.y_max != window_.y_max;
    // With no samples before or now there are no old or new ends to work from, and another
    // capacity changes the size of the ring, so these cases rebuild as well.
    const bool full = columns_moved || (changes & SeriesReset) || !have_window_ || columns.empty() ||
                      columns.capacity != columns_.capacity ||
                      sample_count_ == 0 || samples.size() == 0;
    const ColumnWindow old = columns_;
    window_ = window;
    have_window_ = true;

    if (full) {
        rebuild(samples, columns);
        style_changed_ = false;
        snapshot(samples);
        ++updates_with_work_;
        markDirty(DirtyGeometry);
        return;
    }

    columns_ = columns;
    std::vector<int> touched;
    // Columns that left the view free their slots.
    for (long long k = old.first; k <= old.last; ++k) {
        if (k >= columns.first && k <= columns.last) continue;
        const int s = columns.slot(k);
        if (column_of_slot_[size_t(s)] != k) continue;
        column_of_slot_[size_t(s)] = NO_COLUMN;
        extents_[size_t(s)] = ColumnExtent{};
        touched.push_back(s);
    }
    // Columns that came into view.
    if (columns.first < old.first) decimate_run(samples, columns.first, std::min(columns.last, old.first - 1), touched);
    // From old columns 100..199 to 103..202 this decimates 200..202. After a jump to 500..599 the
    // max starts it at 500, not at 200.
    if (columns.last > old.last) decimate_run(samples, std::max(columns.first, old.last + 1), columns.last, touched);
    // Samples dropped from the front: the columns from the old first sample to the new one.
    if (changes & SeriesDropped)
        decimate_run(samples, columns.grid.column_of(front_x_), columns.grid.column_of(samples.x_at(0)), touched);
    // Samples appended: the columns from the old last sample to the new last one.
    if (changes & SeriesAppended)
        decimate_run(samples, columns.grid.column_of(back_x_), columns.grid.column_of(samples.x_at(samples.size() - 1)),
                     touched);

    const bool all_vertices = y_moved || style_changed_;
    style_changed_ = false;
    if (all_vertices) {
        for (int s = 0; s < columns.capacity; ++s) write_vertices(s);
        last_vertex_slots_ = columns.capacity;
    } else {
        // A column that both came into view and received samples is listed twice; its vertices are
        // written once.
        std::sort(touched.begin(), touched.end());
        touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
        for (const int s : touched) write_vertices(s);
        last_vertex_slots_ = int(touched.size());
    }
    // A join is stored with the left column of the pair, so a changed slot also affects the join
    // of the slot before it; for slot 0 that is the last one.
    for (const int s : touched) {
        write_join(s);
        write_join(s == 0 ? columns.capacity - 1 : s - 1);
    }
    // Taken last, since the runs above still need the old first and last sample.
    snapshot(samples);
    if (all_vertices || !touched.empty()) {
        ++updates_with_work_;
        markDirty(DirtyGeometry);
    }
}

// Reads the result back from the geometry itself. The x values are counted from the reference
// column, not in item coordinates. Differing first and third indices tell a joined slot, since an
// unjoined one has six equal indices.
std::vector<SeriesNode::DrawnColumn> SeriesNode::drawn_columns() const {
    std::vector<DrawnColumn> out;
    if (columns_.empty()) return out;
    const QSGGeometry* g = geometry();
    const auto* v = g->vertexDataAsPoint2D();
    const auto* idx = g->indexDataAsUInt();
    for (long long k = columns_.first; k <= columns_.last; ++k) {
        const int s = columns_.slot(k);
        if (column_of_slot_[size_t(s)] != k || !extents_[size_t(s)].drawn) continue;
        const bool joined = idx[6 * s] != idx[6 * s + 2];
        out.push_back({k, double(v[2 * s].x), v[2 * s].y, v[2 * s + 1].y, joined});
    }
    return out;
}

// ---- plot

PlotNode::PlotNode(CursorLayer cursor_layer) {
    // Children draw in the order they are appended, which puts the cursor beneath everything or
    // above everything. Grid and cursor stay outside the clip. The overlay is inside it but not
    // under the transform, so its content is in item coordinates.
    cursor_ = new CursorNode;
    if (cursor_layer == CursorLayer::bottom) appendChildNode(cursor_);
    grid_ = new GridNode;
    grid_->setFlag(OwnedByParent);
    appendChildNode(grid_);
    clip_ = new QSGClipNode;
    clip_->setIsRectangular(true);
    auto* cg = new QSGGeometry(QSGGeometry::defaultAttributes_Point2D(), 4);
    clip_->setGeometry(cg);
    clip_->setFlag(OwnsGeometry);
    appendChildNode(clip_);
    transform_ = new QSGTransformNode;
    clip_->appendChildNode(transform_);
    overlay_ = new QSGNode;
    clip_->appendChildNode(overlay_);
    if (cursor_layer == CursorLayer::top) appendChildNode(cursor_);
}

// Works out the visible columns and returns whether the series must rebuild: true when the grid,
// capacity or reference changed, or when a window that had columns lost them.
bool PlotNode::place_columns(const PlotWindow& w) {
    const double width = w.area.width();
    if (!(width >= 1) || !(w.x_max > w.x_min)) {
        const bool was = !columns_.empty();
        columns_ = ColumnWindow{};
        return was;
    }
    ColumnWindow c;
    // One column is one item pixel wide: 0..10 over 200 gives a step of 0.05.
    c.grid.step = (w.x_max - w.x_min) / width;
    // A window so far out or so narrow that its columns cannot be counted draws nothing.
    if (!(std::abs(w.x_min / c.grid.step) < ColumnGrid::COLUMN_REACH / 2 &&
          std::abs(w.x_max / c.grid.step) < ColumnGrid::COLUMN_REACH / 2)) {
        const bool was = !columns_.empty();
        columns_ = ColumnWindow{};
        return was;
    }
    // A width of 200 can straddle 201 columns; the capacity is 202, and the bound on last below
    // leaves one slot free.
    c.capacity = int(std::ceil(width)) + 2;
    bool moved = columns_.empty() || c.capacity != columns_.capacity ||
                 std::abs(c.grid.step - columns_.grid.step) > PLOT_STEP_TOLERANCE * columns_.grid.step;
    // The old step is kept bit for bit. Otherwise a tiny rounding difference, multiplied by a
    // large column number, could shift the grid under the columns already stored.
    if (!moved) c.grid.step = columns_.grid.step;
    c.first = c.grid.column_of(w.x_min);
    c.last = std::min(c.grid.column_of(w.x_max), c.first + c.capacity - 2);
    // The reference stays put during a pan, so vertices already written keep their x and the
    // matrix alone moves.
    c.reference = moved ? c.first : columns_.reference;
    if (std::abs(c.first - c.reference) > PLOT_REFERENCE_REACH) {
        c.reference = c.first;
        // Stored x values count from the old reference, so all of them must be written again.
        moved = true;
    }
    columns_ = c;
    return moved;
}

void PlotNode::update(const PlotFrame& frame, unsigned dirty, std::vector<PlotSeries>& series) {
    const PlotWindow& w = frame.window;
    const bool window_changed = (dirty & PlotWindowChanged) || !(w == window_);
    window_ = w;
    bool columns_moved = false;
    if (window_changed) {
        columns_moved = place_columns(w);
        clip_->setClipRect(w.area);
        QSGGeometry::updateRectGeometry(clip_->geometry(), w.area);
        clip_->markDirty(DirtyGeometry);
        QMatrix4x4 m;
        // With x_min = 2, a step of 0.05, reference 30 and the area's left at 20, the shift is 20
        // - (40 - 30) = 10; column 40, stored as 10.5, lands at 20.5. No scale is needed.
        if (!columns_.empty())
            m.translate(float(w.area.left() - (w.x_min / columns_.grid.step - double(columns_.reference))), 0);
        transform_->setMatrix(m);
        transform_->markDirty(DirtyMatrix);
    }
    if (window_changed || (dirty & PlotGridChanged))
        grid_->update(w, frame.grid_x, frame.grid_y, frame.grid_color, frame.marks_x, frame.marks_y);

    // One series node per series, in order.
    while (series_.size() > series.size()) {
        // Nodes match series by position and surplus ones go from the end. A caller that removes
        // or reorders series in the middle must mark the shifted ones SeriesReset, or their nodes
        // keep the other series' columns.
        SeriesNode* n = series_.back();
        series_.pop_back();
        transform_->removeChildNode(n);
        delete n;
    }
    while (series_.size() < series.size()) {
        auto* n = new SeriesNode;
        transform_->appendChildNode(n);
        series_.push_back(n);
        PlotSeries& s = series[series_.size() - 1];
        n->set_style(s.color, s.line_width);
        // Makes the loop below update the new node even when nothing else changed.
        s.changes |= SeriesReset;
    }
    for (size_t i = 0; i < series.size(); ++i) {
        PlotSeries& s = series[i];
        SeriesNode* n = series_[i];
        // Before update, so that a new line width reaches the vertices in this same pass.
        if (dirty & PlotStyleChanged) n->set_style(s.color, s.line_width);
        if (window_changed || s.changes != SeriesUnchanged || (dirty & PlotStyleChanged)) {
            if (s.has_own_y()) {
                // Only the y range differs; columns and transform are shared, so all series stay
                // aligned in x.
                PlotWindow own = w;
                own.y_min = s.y_min;
                own.y_max = s.y_max;
                n->update(s.samples, s.changes, own, columns_, columns_moved);
            } else {
                n->update(s.samples, s.changes, w, columns_, columns_moved);
            }
        }
        // The changes are consumed here, in the caller's own list; left set, they would repeat the
        // work at the next frame.
        s.changes = SeriesUnchanged;
    }

    // A window change moves the cursor too, as its x is stored in item coordinates.
    if (window_changed || (dirty & PlotCursorChanged))
        cursor_->update(w, frame.cursor_x, frame.cursor_width, frame.cursor_color, frame.cursor_span);
}

}  // namespace velmor::uix
