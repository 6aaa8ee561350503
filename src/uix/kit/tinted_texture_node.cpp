/*
 * Draws a textured quad with a material and shader of its own. The node's setters store their
 * input and mark what became dirty; when the renderer next draws, the shader class copies tint and
 * turn into the uniform buffer and hands over the texture. The texture belongs to the material,
 * the material and geometry to the node, so deleting the node frees them all.
 */
#include "uix/kit/tinted_texture_node.h"
#include "uix/kit/shader_state.h"

#include <QQuickWindow>
#include <QSGMaterial>
#include <QSGMaterialShader>
#include <QSGTexture>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace velmor::uix {

namespace {

class TintedTextureMaterial : public QSGMaterial {
public:
    explicit TintedTextureMaterial(bool turns) { setFlag(Blending, true); setFlag(RequiresFullMatrix, turns); }
    QSGMaterialType* type() const override {
        // One static type for every instance lets the renderer share a shader among them and call
        // compare only between materials of this class, which makes its cast valid.
        static QSGMaterialType t;
        return &t;
    }
    QSGMaterialShader* createShader(QSGRendererInterface::RenderMode) const override;
    int compare(const QSGMaterial* other) const override {
        const auto* o = static_cast<const TintedTextureMaterial*>(other);
        // Any steady order will do, as long as 0 means the two draw alike and may share a batch.
        // Each material owns its texture, so two with a picture already differ here; tint and turn
        // decide only between materials without one.
        if (texture.get() != o->texture.get()) return texture.get() < o->texture.get() ? -1 : 1;
        for (int i = 0; i < 4; ++i)
            if (tint[i] != o->tint[i]) return tint[i] < o->tint[i] ? -1 : 1;
        for (int i = 0; i < 4; ++i)
            if (turn[i] != o->turn[i]) return turn[i] < o->turn[i] ? -1 : 1;
        return 0;
    }

    std::unique_ptr<QSGTexture> texture;
    float tint[4] = {1, 1, 1, 1};
    // cos, sin, centre x, centre y: no turn by default.
    float turn[4] = {1, 0, 0, 0};
};

class TintedTextureShader : public QSGMaterialShader {
public:
    TintedTextureShader() {
        setShaderFileName(VertexStage, QStringLiteral(":/velmor/kit/shaders/tinted_texture.vert.qsb"));
        setShaderFileName(FragmentStage, QStringLiteral(":/velmor/kit/shaders/tinted_texture.frag.qsb"));
    }
    bool updateUniformData(RenderState& state, QSGMaterial* new_material, QSGMaterial*) override {
        QByteArray* buf = state.uniformData();
        const auto* m = static_cast<TintedTextureMaterial*>(new_material);
        write_matrix_and_opacity(state, buf->data(), 96);
        // The offsets have to match the shaders' uniform block: four floats of tint in bytes 64 to
        // 79, four of turn in bytes 80 to 95.
        std::memcpy(buf->data() + 64, m->tint, 16);
        std::memcpy(buf->data() + 80, m->turn, 16);
        return true;
    }
    void updateSampledImage(RenderState& state, int binding, QSGTexture** texture, QSGMaterial* new_material,
                            QSGMaterial*) override {
        if (binding != 1) return;
        auto* m = static_cast<TintedTextureMaterial*>(new_material);
        *texture = m->texture.get();
        // The image waits in the texture until this call queues its upload in the frame's update
        // batch.
        if (*texture) (*texture)->commitTextureOperations(state.rhi(), state.resourceUpdateBatch());
    }
};

QSGMaterialShader* TintedTextureMaterial::createShader(QSGRendererInterface::RenderMode) const {
    return new TintedTextureShader;
}

}  // namespace

TintedTextureNode::TintedTextureNode(bool turns) {
    auto* geometry = new QSGGeometry(QSGGeometry::defaultAttributes_TexturedPoint2D(), 4);
    geometry->setDrawingMode(QSGGeometry::DrawTriangleStrip);
    setGeometry(geometry);
    setFlag(OwnsGeometry, true);
    setMaterial(new TintedTextureMaterial(turns));
    setFlag(OwnsMaterial, true);
    // An empty quad that agrees with the default rect_, so set_rect may skip an empty rectangle at
    // the start.
    QSGGeometry::updateTexturedRectGeometry(geometry, QRectF(), QRectF(0, 0, 1, 1));
}

TintedTextureNode::~TintedTextureNode() = default;

void TintedTextureNode::set_rect(const QRectF& rect) {
    if (rect == rect_) return;
    rect_ = rect;
    QSGGeometry::updateTexturedRectGeometry(geometry(), rect, QRectF(0, 0, 1, 1));
    markDirty(DirtyGeometry);
}

bool TintedTextureNode::set_image(QQuickWindow* window, const QImage& image, bool mipmap) {
    auto* m = static_cast<TintedTextureMaterial*>(material());
    if (image.isNull() || !window) {
        m->texture.reset();
        markDirty(DirtyMaterial);
        return false;
    }
    QQuickWindow::CreateTextureOptions options = QQuickWindow::TextureHasAlphaChannel;
    if (mipmap) options |= QQuickWindow::TextureHasMipmaps;
    m->texture.reset(window->createTextureFromImage(image, options));
    if (m->texture) {
        m->texture->setFiltering(QSGTexture::Linear);
        if (mipmap) m->texture->setMipmapFiltering(QSGTexture::Linear);
        ++uploads_;
    }
    markDirty(DirtyMaterial);
    return m->texture != nullptr;
}

void TintedTextureNode::set_tint(const Rgba& tint) {
    auto* m = static_cast<TintedTextureMaterial*>(material());
    float t[4];
    // Clamped before comparing: a channel of 1.2 becomes 1, and if it was 1 already it marks
    // nothing dirty.
    for (int i = 0; i < 4; ++i) t[i] = float(std::clamp(tint[size_t(i)], 0.0, 1.0));
    if (std::equal(t, t + 4, m->tint)) return;
    std::copy(t, t + 4, m->tint);
    markDirty(DirtyMaterial);
}

void TintedTextureNode::set_turn(double degrees, const QPointF& centre) {
    auto* m = static_cast<TintedTextureMaterial*>(material());
    Q_ASSERT(m->flags() & QSGMaterial::RequiresFullMatrix);
    const double a = degrees * (3.14159265358979323846 / 180.0);
    // A turn of 90 degrees about (50, 40) is stored as about 0, 1, 50, 40.
    const float t[4] = {float(std::cos(a)), float(std::sin(a)), float(centre.x()), float(centre.y())};
    if (std::equal(t, t + 4, m->turn)) return;
    std::copy(t, t + 4, m->turn);
    markDirty(DirtyMaterial);
}

Rgba TintedTextureNode::tint() const {
    const auto* m = static_cast<const TintedTextureMaterial*>(material());
    return {m->tint[0], m->tint[1], m->tint[2], m->tint[3]};
}

bool TintedTextureNode::has_texture() const { return static_cast<const TintedTextureMaterial*>(material())->texture != nullptr; }

}  // namespace velmor::uix
