/*
 * Builds a coloured arc as a grid of columns and rings, then lets its visible end move by changing
 * one float in the material. build fills the vertices and puts the centre and a0 into the
 * material's end array, set_end writes the value into end[2], and SweepShader copies all four
 * floats into the uniform buffer. build leaves end[2] alone, so an end set earlier carries over to
 * a rebuilt arc.
 */
#include "uix/kit/sweep_node.h"
#include "uix/kit/shader_state.h"

#include <QSGMaterial>
#include <QSGMaterialShader>
#include <QtMath>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace velmor::uix {

namespace {

const QSGGeometry::AttributeSet& sweep_attributes() {
    static const QSGGeometry::Attribute attributes[] = {
        QSGGeometry::Attribute::createWithAttributeType(0, 2, QSGGeometry::FloatType, QSGGeometry::PositionAttribute),
        QSGGeometry::Attribute::createWithAttributeType(1, 4, QSGGeometry::UnsignedByteType, QSGGeometry::ColorAttribute),
        QSGGeometry::Attribute::createWithAttributeType(2, 1, QSGGeometry::FloatType, QSGGeometry::UnknownAttribute),
    };
    // The attributes are read back to back, 8 + 4 + 4 = 16 bytes, so their order and sizes must
    // follow SweepNode::Vertex.
    static const QSGGeometry::AttributeSet set{3, int(sizeof(SweepNode::Vertex)), attributes};
    return set;
}

class SweepShader : public QSGMaterialShader {
public:
    SweepShader() {
        setShaderFileName(VertexStage, QStringLiteral(":/velmor/kit/shaders/sweep.vert.qsb"));
        setShaderFileName(FragmentStage, QStringLiteral(":/velmor/kit/shaders/sweep.frag.qsb"));
    }
    bool updateUniformData(RenderState& state, QSGMaterial* new_material, QSGMaterial*) override {
        QByteArray* buf = state.uniformData();
        write_matrix_and_opacity(state, buf->data(), 64);
        // The buffer is the shader's, shared by every sweep it draws: each writes its own end.
        std::memcpy(buf->data() + 80, static_cast<SweepMaterial*>(new_material)->end, 16);
        return true;
    }
};

}  // namespace

SweepMaterial::SweepMaterial() {
    setFlag(Blending, true);
    setFlag(RequiresFullMatrix, true);
}

QSGMaterialType* SweepMaterial::type() const {
    static QSGMaterialType t;
    return &t;
}

QSGMaterialShader* SweepMaterial::createShader(QSGRendererInterface::RenderMode) const { return new SweepShader; }

int SweepMaterial::compare(const QSGMaterial* other) const {
    // All four floats count, since sweeps that differ in centre, start or end cannot share one set
    // of uniforms.
    return std::memcmp(end, static_cast<const SweepMaterial*>(other)->end, sizeof(end));
}

SweepNode::SweepNode() : geometry_(sweep_attributes(), 0, 0, QSGGeometry::UnsignedIntType) {
    geometry_.setDrawingMode(QSGGeometry::DrawTriangles);
    setGeometry(&geometry_);
    setMaterial(&material_);
}

void SweepNode::clear() {
    // Zero columns also makes the check in build fail, so the same arc is built again after a
    // clear although its parameters are still stored.
    columns_ = 0;
    if (geometry_.vertexCount() == 0) return;
    geometry_.allocate(0, 0);
    markDirty(DirtyGeometry);
}

void SweepNode::build(const DialFrame& dial, double r, double a0, double a_limit, const LineProfile& profile,
                      const Rgba& color) {
    const int rings = int(profile.size());
    if (a_limit <= a0 || rings < 2) {
        clear();
        return;
    }
    if (columns_ > 0 && centre_ == dial.centre && r_ == r && a0_ == a0 && a_limit_ == a_limit && color_ == color &&
        profile_ == profile)
        return;
    // Columns 0..segments-1 on the arcs' grid from a0, the last one at a_limit: cut at any end,
    // the sweep draws the columns an arc to that end draws.
    const int segments = arc_segments(a0, a_limit);
    QSGGeometry* g = &geometry_;
    // With 4 segments and 3 rings this is 5 * 3 = 15 vertices and 4 * 2 * 6 = 48 indices.
    g->allocate((segments + 1) * rings, segments * (rings - 1) * 6);
    auto* v = static_cast<Vertex*>(g->vertexData());
    // Each ring's radius and premultiplied colour.
    std::vector<std::pair<double, Vertex>> ring(static_cast<size_t>(rings));
    for (int k = 0; k < rings; ++k) {
        const auto rgba = premultiplied_rgba(color, profile[size_t(k)].second);
        // An inward offset larger than r stops at the centre; a negative radius would put the ring
        // on the opposite side.
        ring[size_t(k)] = {std::max(0.0, r + profile[size_t(k)].first), Vertex{0, 0, rgba[0], rgba[1], rgba[2], rgba[3], 0}};
    }
    for (int s = 0; s <= segments; ++s) {
        const double a = s == segments ? a_limit : a0 + ARC_SEGMENT_DEG * s;
        const double sn = std::sin(qDegreesToRadians(a)), cs = std::cos(qDegreesToRadians(a));
        for (int k = 0; k < rings; ++k) {
            Vertex& p = v[s * rings + k];
            p = ring[size_t(k)].second;
            // Angle 0 points up because y grows downwards: radius 10 around (50, 50) gives (50,
            // 40) at 0 degrees and (60, 50) at 90.
            p.x = float(dial.centre.x() + ring[size_t(k)].first * sn);
            p.y = float(dial.centre.y() - ring[size_t(k)].first * cs);
            p.angle = float(a);
        }
    }
    fill_arc_triangles(g->indexDataAsUInt(), segments, rings);
    markDirty(DirtyGeometry);
    centre_ = dial.centre;
    r_ = r;
    a0_ = a0;
    a_limit_ = a_limit;
    profile_ = profile;
    color_ = color;
    columns_ = segments + 1;
    // Compared as floats because that is how they are stored; a double such as 0.1 would differ
    // from its stored float at every build.
    if (material_.end[0] != float(centre_.x()) || material_.end[1] != float(centre_.y()) || material_.end[3] != float(a0)) {
        material_.end[0] = float(centre_.x());
        material_.end[1] = float(centre_.y());
        material_.end[3] = float(a0);
        markDirty(DirtyMaterial);
    }
}

void SweepNode::set_end(double end) {
    const float e = float(end);
    if (material_.end[2] == e) return;
    // Stored without a clamp: an end beyond a_limit moves no column, as the last one sits at
    // a_limit.
    material_.end[2] = e;
    markDirty(DirtyMaterial);
}

}  // namespace velmor::uix
