#include "uix/kit/sweep_node.h"
#include "uix/kit/shader_state.h"

#include <QSGMaterial>
#include <QSGMaterialShader>
#include <algorithm>
#include <cstring>

namespace velmor::uix {

// The arc's colours as the vertices hold them, cut at an angle about the dial's centre in the
// item's frame: never merged with other nodes' geometry (that would take the vertices out of it).
class SweepMaterial : public QSGMaterial {
public:
    SweepMaterial() {
        setFlag(Blending, true);
        setFlag(RequiresFullMatrix, true);
    }
    QSGMaterialType* type() const override {
        static QSGMaterialType t;
        return &t;
    }
    QSGMaterialShader* createShader(QSGRendererInterface::RenderMode) const override;
    // The renderer draws a batch of equal materials with the first one's uniforms.
    int compare(const QSGMaterial* other) const override {
        return std::memcmp(cut, static_cast<const SweepMaterial*>(other)->cut, sizeof(cut));
    }
    // Centre x and y, the start and the span drawn from it (degrees): nothing drawn at first.
    float cut[4] = {0, 0, 0, -1};
};

class SweepShader : public QSGMaterialShader {
public:
    SweepShader() {
        setShaderFileName(VertexStage, QStringLiteral(":/velmor/kit/shaders/sweep.vert.qsb"));
        setShaderFileName(FragmentStage, QStringLiteral(":/velmor/kit/shaders/sweep.frag.qsb"));
    }
    bool updateUniformData(RenderState& state, QSGMaterial* new_material, QSGMaterial*) override {
        QByteArray* buf = state.uniformData();
        write_matrix_and_opacity(state, buf->data(), 64);
        // The buffer is the shader's, shared by every sweep it draws: each writes its own cut.
        std::memcpy(buf->data() + 80, static_cast<SweepMaterial*>(new_material)->cut, 16);
        return true;
    }
};

QSGMaterialShader* SweepMaterial::createShader(QSGRendererInterface::RenderMode) const { return new SweepShader; }

SweepNode::SweepNode() {
    auto* g = new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), 0, 0, QSGGeometry::UnsignedIntType);
    g->setDrawingMode(QSGGeometry::DrawTriangles);
    setGeometry(g);
    setFlag(OwnsGeometry);
    setMaterial(new SweepMaterial);
    setFlag(OwnsMaterial);
}

void SweepNode::set_cut(const QPointF& centre, double start, double end) {
    auto* m = static_cast<SweepMaterial*>(material());
    const float cut[4] = {float(centre.x()), float(centre.y()), float(start), float(end - start)};
    if (std::equal(cut, cut + 4, m->cut)) return;
    std::copy(cut, cut + 4, m->cut);
    markDirty(DirtyMaterial);
}

}  // namespace velmor::uix
