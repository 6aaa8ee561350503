#pragma once
// A dial's sweep: the arc from the scale's start a0 to a value that moves within [a0, a_limit].
// The node's vertices are the whole arc to a_limit, built once per shape and colour, and each
// column carries its angle; the vertex shader moves the columns past the value onto it. So a new
// value is a uniform: the vertices and the scene graph's batches stay as they are (a rewritten
// geometry in a blended batch makes Qt's renderer walk every blended batch of the window and
// batch them again before the frame), and nothing past the value is rasterised (the columns
// there are triangles of no area).

#include "core/color.h"
#include "uix/kit/sg_kit.h"

#include <QSGGeometryNode>
#include <QSGMaterial>

namespace velmor::uix {

// The vertex colours, with the columns past the end moved onto it about the dial's centre in the
// item's frame: never merged with other nodes' geometry (that would take the vertices out of it).
class SweepMaterial : public QSGMaterial {
public:
    SweepMaterial();
    QSGMaterialType* type() const override;
    QSGMaterialShader* createShader(QSGRendererInterface::RenderMode) const override;
    // The renderer draws a batch of equal materials with the first one's uniforms.
    int compare(const QSGMaterial* other) const override;
    // Centre x and y, the end (degrees; nothing drawn until one is set), unused.
    float end[4] = {0, 0, -3.0e38f, 0};
};

class SweepNode : public QSGGeometryNode {
public:
    SweepNode();

    // The arc of radius r from a0 to a_limit with the profile, in colour, nothing drawn yet
    // beyond a0 until an end is set. Nothing is done when the node holds that arc already; an
    // empty span (a_limit <= a0) or profile empties the node.
    void build(const DialFrame& dial, double r, double a0, double a_limit, const LineProfile& profile, const Rgba& color);
    // Drawn from a0 to end (held at a_limit; nothing at or below a0).
    void set_end(double end);
    // Nothing drawn until built again.
    void clear();
    bool empty() const { return columns_ == 0; }

    // The vertex: position in the item, premultiplied colour, its column's angle (degrees
    // clockwise from 12 o'clock).
    struct Vertex {
        float x, y;
        unsigned char r, g, b, a;
        float angle;
    };

private:
    // The node's own material and geometry: a sample's new end reads and writes this object only.
    SweepMaterial material_;
    QPointF centre_;
    double r_ = -1, a0_ = 0, a_limit_ = 0;
    LineProfile profile_;
    Rgba color_{};
    int columns_ = 0;  // 0: nothing built
    QSGGeometry geometry_;
};

}  // namespace velmor::uix
