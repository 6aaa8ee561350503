#pragma once
// A dial's sweep (the arc from the scale's start to a value) whose end is cut in the shader: the
// node's geometry is the whole arc up to the dial's end, built once per shape (build_sweep to
// the limit), and a new end is a uniform. So a value that moves the sweep leaves the vertices and
// the scene graph's batches as they are (a rewritten geometry in a blended batch makes Qt's
// renderer walk every blended batch of the window and batch them again before the frame).

#include <QPointF>
#include <QSGGeometryNode>

namespace velmor::uix {

class SweepNode : public QSGGeometryNode {
public:
    // Vertex-coloured triangles (build_sweep's), drawn where the angle about the centre lies in
    // [start, end] (degrees clockwise from the top, as the dial's).
    SweepNode();
    void set_cut(const QPointF& centre, double start, double end);
};

}  // namespace velmor::uix
