#pragma once
// Thick lines with round caps and joins as scene-graph triangles, for items that draw what moves
// in updatePaintNode: a line keeps its vertices in fixed-size slots, one slot per point (the
// segment from the point before and a disc at the point), in a ring. Appending a point writes
// one slot; dropping points from the front empties their slots and rewrites the new first one;
// neither moves the others, so a live window costs the same per point whatever its length. The
// geometry node keeps its vertex buffer across frames and sync() copies only the slots that
// changed since the last frame.
//
// Points are in the item's own coordinates (the caller flips y once, at its root node). Colours
// are per point (a run of points may change colour, as heat colouring does); a point that does
// not join the one before starts a new run.

#include "core/color.h"

#include <QPointF>
#include <QSGGeometry>

#include <vector>

namespace velmor::uix {

class StrokeLine {
public:
    using Vertex = QSGGeometry::ColoredPoint2D;

    // An empty line of that width (pixels; at least 1).
    explicit StrokeLine(double width = 1.0);

    // Empties the line and sets its width.
    void reset(double width);
    // Room for this many points without growing.
    void reserve(int points);

    // Adds a point; with join, a segment from the previous point leads to it.
    void append(QPointF p, const Rgba& color, bool join = true);
    // Drops the first count points (all of them when count is larger).
    void drop_front(int count);
    // Joins the last point back to the first (a closed outline): a last point on the first.
    void close();

    int point_count() const { return count_; }
    double width() const { return width_; }
    // Vertices per point, from the width (discs for round joins only where they show).
    int slot_vertices() const { return slot_vertices_; }
    int capacity() const { return capacity_; }
    // The point at position i from the front.
    QPointF point(int i) const;

    // A geometry for a node drawing this kind of line (triangles, coloured vertices).
    static QSGGeometry* make_geometry();
    // Copies the slots changed since the last sync into geometry (all of them when its size
    // differs from the line's); false when nothing changed.
    bool sync(QSGGeometry* geometry);

    // The vertices of the line (capacity() slots, empty ones degenerate), for tests and benchmarks.
    const std::vector<Vertex>& vertices() const { return vertices_; }

    // A circle outline of that radius and line width around (cx, cy) as triangles.
    static void ring_vertices(std::vector<Vertex>& out, double cx, double cy, double radius, double line_width,
                              const Rgba& color);

private:
    struct SlotPoint {
        QPointF p;
        Rgba color;
        bool join = false;
    };
    int slot_of(int i) const { return (start_ + i) % capacity_; }
    void grow();
    void write_slot(int slot, const QPointF* from, const SlotPoint& at);
    void clear_slot(int slot);
    void mark(int slot);

    double width_ = 1.0;
    int disc_segments_ = 0;
    int slot_vertices_ = 6;
    std::vector<QPointF> unit_circle_;

    int capacity_ = 0;
    int start_ = 0;
    int count_ = 0;
    std::vector<SlotPoint> points_;  // per slot
    std::vector<Vertex> vertices_;   // capacity_ * slot_vertices_

    bool all_dirty_ = true;
    std::vector<int> dirty_;
    std::vector<char> is_dirty_;
};

}  // namespace velmor::uix
