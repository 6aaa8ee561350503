#pragma once
// Coloured quads in one kept geometry node: histogram bars, scatter points and heat bands. Each
// quad has a fixed slot of four vertices and six indices in a ring, so recolouring a bar writes
// its four colours, a point appended writes one slot and points dropped from the front empty
// theirs; nothing else moves. Colours are per vertex (a heat band's quad may run from one
// colour on its left to another on its right). A node of discs draws each quad as the disc
// inscribed in it, its edge smoothed over about a pixel by the fragment shader.

#include "core/color.h"

#include <QRectF>
#include <QSGGeometryNode>

#include <vector>

namespace velmor::uix {

enum class QuadShape { Square, Disc };

class QuadsNode : public QSGGeometryNode {
public:
    explicit QuadsNode(QuadShape shape = QuadShape::Square);
    QuadShape shape() const { return shape_; }

    // Empties the node and makes room for count quads, all empty.
    void reset(int count);
    int count() const { return count_; }

    // Quad i (from the front) over rect in one colour, or from left to right colour.
    void set_quad(int i, const QRectF& rect, const Rgba& color) { set_quad(i, rect, color, color); }
    void set_quad(int i, const QRectF& rect, const Rgba& left, const Rgba& right);
    // Only the colour of quad i.
    void set_color(int i, const Rgba& color);
    // Quad i draws nothing (its slot stays).
    void clear_quad(int i);

    // A quad added after the last one (the ring grows when full), and the first n dropped.
    void append(const QRectF& rect, const Rgba& color);
    void drop_front(int n);

    // Hands the written slots to the scene graph (marks the geometry dirty); false when nothing
    // was written since the last sync.
    bool sync();
    // Slots written since the last sync, and slots written by the last sync.
    int pending_slots() const { return int(dirty_.size()); }
    int last_synced_slots() const { return last_synced_; }

    QRectF rect(int i) const;
    Rgba color(int i, bool right = false) const;

private:
    // The k-th vertex, whatever the shape's vertex size.
    QSGGeometry::ColoredPoint2D* vertex(int k) const;
    struct QuadVertices {
        const QuadsNode* node;
        int first;
        QSGGeometry::ColoredPoint2D& operator[](int k) const { return *node->vertex(first + k); }
    };
    int slot_of(int i) const { return (start_ + i) % capacity(); }
    int capacity() const { return geometry()->vertexCount() / 4; }
    void grow();
    void mark(int slot);

    QuadShape shape_ = QuadShape::Square;
    int start_ = 0;
    int count_ = 0;
    std::vector<int> dirty_;
    std::vector<char> is_dirty_;
    bool all_dirty_ = true;
    int last_synced_ = 0;
};

// Histogram bars: bar i of counts is drawn over its share of the area (gap pixels between
// bars), its height in proportion to the largest count; colours per bar.
void fill_bars(QuadsNode& node, const QRectF& area, const std::vector<double>& counts, double gap,
               const std::vector<Rgba>& colors);
// A heat band: one quad per value across the band, each coloured from its value's colour to the
// next one's (the last is flat).
void fill_heat_band(QuadsNode& node, const QRectF& band, const std::vector<Rgba>& colors);
// A point of side size centred on p.
inline QRectF point_quad(QPointF p, double size) { return {p.x() - size / 2, p.y() - size / 2, size, size}; }

}  // namespace velmor::uix
