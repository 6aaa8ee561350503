/*
 * Keeps the triangles of a polyline in CPU memory and passes what changed to a scene-graph
 * geometry. Adding or dropping points goes through write_slot or clear_slot, which fill vertices_
 * and mark the slot; sync later copies the marked slots, or everything when all_dirty_ is set, and
 * clears the marks. points_, vertices_ and is_dirty_ share one slot numbering, derived from start_
 * and capacity_, so these must change together. ring_vertices stands apart and uses no line state.
 */
#include "uix/kit/stroke_line.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace velmor::uix {

namespace {

constexpr int kSegmentVertices = 6;

uchar stroke_channel(double v) { return static_cast<uchar>(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5); }

// Premultiplied, as the vertex-colour material expects.
void stroke_set(StrokeLine::Vertex& v, double x, double y, const Rgba& c) {
    // Alpha is clamped before it multiplies the channels: red 1 at alpha 0.5 is stored as 128 with
    // alpha 128.
    const double a = std::clamp(c[3], 0.0, 1.0);
    v.set(static_cast<float>(x), static_cast<float>(y), stroke_channel(c[0] * a), stroke_channel(c[1] * a),
          stroke_channel(c[2] * a), stroke_channel(a));
}

// Disc segments for round joins and caps of a half width: none where a disc would not show.
int stroke_disc_segments(double half_width) {
    if (half_width < 1.0) return 0;
    // Wider lines get finer discs, between 6 and 24 triangles: a width of 8 has a half width of 4,
    // so ceil(4.8) + 4 = 9.
    return std::clamp(static_cast<int>(std::ceil(half_width * 1.2)) + 4, 6, 24);
}

}  // namespace

StrokeLine::StrokeLine(double width) { reset(width); }

void StrokeLine::reset(double width) {
    width_ = std::max(1.0, width);
    disc_segments_ = stroke_disc_segments(width_ / 2);
    slot_vertices_ = kSegmentVertices + 3 * disc_segments_;
    unit_circle_.clear();
    for (int i = 0; i <= disc_segments_; ++i) {
        // The loop makes one point more than there are segments, so that write_slot can read i + 1
        // for the last triangle. Without discs it still runs once, and the max keeps the divisor
        // from being zero.
        const double a = 2 * std::numbers::pi * i / std::max(1, disc_segments_);
        unit_circle_.emplace_back(std::cos(a), std::sin(a));
    }
    capacity_ = 0;
    start_ = 0;
    count_ = 0;
    points_.clear();
    vertices_.clear();
    dirty_.clear();
    is_dirty_.clear();
    all_dirty_ = true;
}

// Capacity doubles from 16, so asking for 100 points gives 128; a smaller request does not shrink
// it.
void StrokeLine::reserve(int points) {
    while (capacity_ < points) grow();
}

QPointF StrokeLine::point(int i) const { return points_[static_cast<size_t>(slot_of(i))].p; }

void StrokeLine::grow() {
    const int new_capacity = std::max(16, capacity_ * 2);
    std::vector<SlotPoint> points(static_cast<size_t>(new_capacity));
    std::vector<Vertex> vertices(static_cast<size_t>(new_capacity) * slot_vertices_);
    // Zeroed vertices form triangles of no area, so unused slots can be submitted with the rest
    // and draw nothing.
    std::memset(vertices.data(), 0, vertices.size() * sizeof(Vertex));
    for (int i = 0; i < count_; ++i) {
        // Copying by position unrolls the ring: the front point lands in slot 0, which is why
        // start_ returns to 0 below.
        const int from = slot_of(i);
        points[static_cast<size_t>(i)] = points_[static_cast<size_t>(from)];
        std::memcpy(&vertices[static_cast<size_t>(i) * slot_vertices_],
                    &vertices_[static_cast<size_t>(from) * slot_vertices_], sizeof(Vertex) * slot_vertices_);
    }
    points_ = std::move(points);
    vertices_ = std::move(vertices);
    capacity_ = new_capacity;
    start_ = 0;
    is_dirty_.assign(static_cast<size_t>(capacity_), 0);
    dirty_.clear();
    all_dirty_ = true;
}

void StrokeLine::mark(int slot) {
    if (all_dirty_) return;
    // The flag keeps a slot written twice between syncs, such as a point appended and then
    // dropped, from being listed twice.
    if (is_dirty_[static_cast<size_t>(slot)]) return;
    is_dirty_[static_cast<size_t>(slot)] = 1;
    dirty_.push_back(slot);
    // Past half the line a whole copy is as cheap.
    if (static_cast<int>(dirty_.size()) * 2 > capacity_) all_dirty_ = true;
}

void StrokeLine::clear_slot(int slot) {
    std::memset(&vertices_[static_cast<size_t>(slot) * slot_vertices_], 0, sizeof(Vertex) * slot_vertices_);
    mark(slot);
}

void StrokeLine::write_slot(int slot, const QPointF* from, const SlotPoint& at) {
    Vertex* v = &vertices_[static_cast<size_t>(slot) * slot_vertices_];
    const double hw = width_ / 2;
    const QPointF b = at.p;
    // The segment from the point before, as two triangles; degenerate without one.
    if (from && *from != b) {
        const QPointF a = *from;
        const double len = std::hypot(b.x() - a.x(), b.y() - a.y());
        // The unit normal scaled to half the width: from (0, 0) to (10, 0) at width 4 it is (0,
        // 2), which puts the corners at y 2 and -2.
        const double nx = -(b.y() - a.y()) / len * hw;
        const double ny = (b.x() - a.x()) / len * hw;
        stroke_set(v[0], a.x() + nx, a.y() + ny, at.color);
        stroke_set(v[1], a.x() - nx, a.y() - ny, at.color);
        stroke_set(v[2], b.x() + nx, b.y() + ny, at.color);
        stroke_set(v[3], b.x() + nx, b.y() + ny, at.color);
        stroke_set(v[4], a.x() - nx, a.y() - ny, at.color);
        stroke_set(v[5], b.x() - nx, b.y() - ny, at.color);
    } else {
        // All six vertices collapse onto the point. Coinciding points come here too, which keeps
        // len above zero in the division; QPointF compares approximately, so nearly equal points
        // count as one.
        for (int i = 0; i < kSegmentVertices; ++i) stroke_set(v[i], b.x(), b.y(), at.color);
    }
    // The round join (or cap) at the point.
    Vertex* d = v + kSegmentVertices;
    for (int i = 0; i < disc_segments_; ++i) {
        stroke_set(d[3 * i], b.x(), b.y(), at.color);
        stroke_set(d[3 * i + 1], b.x() + unit_circle_[static_cast<size_t>(i)].x() * hw,
                   b.y() + unit_circle_[static_cast<size_t>(i)].y() * hw, at.color);
        stroke_set(d[3 * i + 2], b.x() + unit_circle_[static_cast<size_t>(i) + 1].x() * hw,
                   b.y() + unit_circle_[static_cast<size_t>(i) + 1].y() * hw, at.color);
    }
    mark(slot);
}

void StrokeLine::append(QPointF p, const Rgba& color, bool join) {
    // Growing comes first because it renumbers the slots and replaces points_; the slot and the
    // pointer to the previous point must be taken afterwards.
    if (count_ == capacity_) grow();
    const int slot = slot_of(count_);
    SlotPoint sp{p, color, join && count_ > 0};
    points_[static_cast<size_t>(slot)] = sp;
    const QPointF* from = sp.join ? &points_[static_cast<size_t>(slot_of(count_ - 1))].p : nullptr;
    write_slot(slot, from, sp);
    ++count_;
}

void StrokeLine::drop_front(int count) {
    count = std::min(count, count_);
    if (count <= 0) return;
    for (int i = 0; i < count; ++i) clear_slot(slot_of(i));
    // The front wraps with the ring: from slot 14 of 16, dropping 3 leaves it at slot 1.
    start_ = (start_ + count) % capacity_;
    count_ -= count;
    if (count_ > 0) {
        // The new first point loses the segment that led to it.
        SlotPoint& first = points_[static_cast<size_t>(start_)];
        first.join = false;
        write_slot(start_, nullptr, first);
    }
}

void StrokeLine::close() {
    if (count_ < 2) return;
    const SlotPoint first = points_[static_cast<size_t>(start_)];
    append(first.p, points_[static_cast<size_t>(slot_of(count_ - 1))].color, true);
}

QSGGeometry* StrokeLine::make_geometry() {
    auto* g = new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), 0);
    g->setDrawingMode(QSGGeometry::DrawTriangles);
    g->setVertexDataPattern(QSGGeometry::DynamicPattern);
    return g;
}

// The marks are kept once per line and cleared here, so a line should feed one geometry: a second
// one of equal size would miss what the first already took. The node itself is not marked; the
// caller has to do that when this returns true.
bool StrokeLine::sync(QSGGeometry* geometry) {
    const int total = static_cast<int>(vertices_.size());
    if (geometry->vertexCount() != total) {
        geometry->allocate(total);
        // The old contents do not survive allocate, so copying only the marked slots would leave
        // the others undefined.
        all_dirty_ = true;
    }
    if (!all_dirty_ && dirty_.empty()) return false;
    Vertex* out = geometry->vertexDataAsColoredPoint2D();
    if (all_dirty_) {
        if (total > 0) std::memcpy(out, vertices_.data(), sizeof(Vertex) * static_cast<size_t>(total));
    } else {
        for (int slot : dirty_) {
            const size_t at = static_cast<size_t>(slot) * slot_vertices_;
            std::memcpy(out + at, &vertices_[at], sizeof(Vertex) * slot_vertices_);
        }
    }
    for (int slot : dirty_) is_dirty_[static_cast<size_t>(slot)] = 0;
    dirty_.clear();
    if (all_dirty_) std::fill(is_dirty_.begin(), is_dirty_.end(), 0);
    all_dirty_ = false;
    geometry->markVertexDataDirty();
    return true;
}

void StrokeLine::ring_vertices(std::vector<Vertex>& out, double cx, double cy, double radius, double line_width,
                               const Rgba& color) {
    // A radius under half the line width gives inner 0, and the ring becomes a filled disc.
    const double inner = std::max(0.0, radius - line_width / 2);
    const double outer = radius + line_width / 2;
    // Radius 9 and line width 2 give outer 10, so 15 + 8 = 23 segments.
    const int segments = std::clamp(static_cast<int>(std::ceil(outer * 1.5)) + 8, 12, 64);
    out.clear();
    out.resize(static_cast<size_t>(segments) * 6);
    for (int i = 0; i < segments; ++i) {
        const double a0 = 2 * std::numbers::pi * i / segments;
        const double a1 = 2 * std::numbers::pi * (i + 1) / segments;
        const double c0 = std::cos(a0), s0 = std::sin(a0), c1 = std::cos(a1), s1 = std::sin(a1);
        Vertex* v = &out[static_cast<size_t>(i) * 6];
        stroke_set(v[0], cx + c0 * inner, cy + s0 * inner, color);
        stroke_set(v[1], cx + c0 * outer, cy + s0 * outer, color);
        stroke_set(v[2], cx + c1 * outer, cy + s1 * outer, color);
        stroke_set(v[3], cx + c0 * inner, cy + s0 * inner, color);
        stroke_set(v[4], cx + c1 * outer, cy + s1 * outer, color);
        stroke_set(v[5], cx + c1 * inner, cy + s1 * inner, color);
    }
}

}  // namespace velmor::uix
