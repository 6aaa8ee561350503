#include "uix/kit/span_paint.h"
#include "uix/kit/shader_state.h"

#include <QFile>
#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGMaterial>
#include <QSGMaterialShader>
#include <QSGTexture>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <memory>

namespace velmor::uix {

namespace {

// A vertex of a span's part: where it is in the item's frame, the picture's v, how far it moves
// along y by half a pixel (the smoothed edges' outer and inner rows: -1 up, +1 down) and its
// premultiplied colour.
struct SpanVertex {
    float x, y;
    float v, feather;
    unsigned char r, g, b, a;
};

const QSGGeometry::AttributeSet& span_attributes() {
    static const QSGGeometry::Attribute attributes[] = {
        QSGGeometry::Attribute::createWithAttributeType(0, 2, QSGGeometry::FloatType, QSGGeometry::PositionAttribute),
        QSGGeometry::Attribute::createWithAttributeType(1, 2, QSGGeometry::FloatType, QSGGeometry::UnknownAttribute),
        QSGGeometry::Attribute::createWithAttributeType(2, 4, QSGGeometry::UnsignedByteType, QSGGeometry::ColorAttribute),
    };
    static const QSGGeometry::AttributeSet set = {3, int(sizeof(SpanVertex)), attributes};
    return set;
}

// The span and the picture are uniforms, so nodes that draw different spans must not compare
// equal: the renderer draws a batch of equal materials with the first one's uniforms.
class SpanMaterial : public QSGMaterial {
public:
    explicit SpanMaterial(bool picture) : picture(picture) {
        setFlag(Blending, true);
        // Never merged with other nodes: the span is in the item's frame.
        setFlag(RequiresFullMatrix, true);
    }
    QSGMaterialType* type() const override {
        static QSGMaterialType fill, textured;
        return picture ? &textured : &fill;
    }
    QSGMaterialShader* createShader(QSGRendererInterface::RenderMode) const override;
    int compare(const QSGMaterial* other) const override {
        const auto* o = static_cast<const SpanMaterial*>(other);
        if (texture.get() != o->texture.get()) return texture.get() < o->texture.get() ? -1 : 1;
        return std::memcmp(&span, &o->span, sizeof(span));
    }

    const bool picture;
    std::unique_ptr<QSGTexture> texture;
    SpanUniforms span;
};

// The uniform block of span_paint.vert: the matrix, the span, half a pixel along the item's y in
// its units, the opacity.
constexpr int SPAN_AT = 64, FEATHER_AT = 80, OPACITY_AT = 84;

class SpanShader : public QSGMaterialShader {
public:
    explicit SpanShader(bool picture) {
        setShaderFileName(VertexStage, QStringLiteral(":/velmor/kit/shaders/span_paint.vert.qsb"));
        setShaderFileName(FragmentStage, picture ? QStringLiteral(":/velmor/kit/shaders/span_picture.frag.qsb")
                                                 : QStringLiteral(":/velmor/kit/shaders/span_fill.frag.qsb"));
    }
    bool updateUniformData(RenderState& state, QSGMaterial* new_material, QSGMaterial*) override {
        char* buf = state.uniformData()->data();
        const auto* m = static_cast<SpanMaterial*>(new_material);
        write_matrix_and_opacity(state, buf, OPACITY_AT);
        if (state.isMatrixDirty()) {
            // Half a device pixel along the item's y, as Qt's smoothed rectangle moves its edge rows.
            const QMatrix4x4 c = state.combinedMatrix();
            const QRect viewport = state.viewportRect();
            const double px = std::hypot(c(0, 1) * viewport.width() / 2.0, c(1, 1) * viewport.height() / 2.0);
            const float feather = px > 0 ? float(0.5 / px) : 0.0f;
            std::memcpy(buf + FEATHER_AT, &feather, 4);
        }
        // The buffer is the shader's, shared by every node it draws: each writes its own span.
        const float span[4] = {m->span.left, m->span.right, m->span.picture_left, m->span.picture_scale};
        std::memcpy(buf + SPAN_AT, span, 16);
        return true;
    }
    void updateSampledImage(RenderState& state, int binding, QSGTexture** texture, QSGMaterial* new_material,
                            QSGMaterial*) override {
        if (binding != 1) return;
        auto* m = static_cast<SpanMaterial*>(new_material);
        *texture = m->texture.get();
        if (*texture) (*texture)->commitTextureOperations(state.rhi(), state.resourceUpdateBatch());
    }
};

QSGMaterialShader* SpanMaterial::createShader(QSGRendererInterface::RenderMode) const {
    return new SpanShader(picture);
}

class SpanNode : public QSGGeometryNode {
public:
    explicit SpanNode(bool picture) : material_(picture) {
        setGeometry(new QSGGeometry(span_attributes(), 0, 0, QSGGeometry::UnsignedShortType));
        geometry()->setDrawingMode(QSGGeometry::DrawTriangles);
        setFlag(OwnsGeometry);
        setMaterial(&material_);
    }
    SpanMaterial& material() { return material_; }
    // Bands of rows, each row two vertices (its left and right ends), each band drawn from its
    // top row to its bottom one; a later band is drawn over an earlier one.
    void set_rows(double left, double right, std::initializer_list<std::initializer_list<SpanVertex>> bands) {
        int vertices = 0, indices = 0;
        for (const auto& band : bands) {
            vertices += int(band.size()) * 2;
            indices += (int(band.size()) - 1) * 6;
        }
        QSGGeometry* g = geometry();
        if (g->vertexCount() != vertices || g->indexCount() != indices) g->allocate(vertices, indices);
        auto* v = static_cast<SpanVertex*>(g->vertexData());
        quint16* index = g->indexDataAsUShort();
        int at = 0;
        for (const auto& band : bands) {
            const int first = at;
            for (const SpanVertex& row : band) {
                v[at] = row;
                v[at++].x = float(left);
                v[at] = row;
                v[at++].x = float(right);
            }
            for (int r = first; r + 2 < at; r += 2) {
                const quint16 quad[] = {quint16(r), quint16(r + 1), quint16(r + 2), quint16(r + 1), quint16(r + 3), quint16(r + 2)};
                std::copy(quad, quad + 6, index);
                index += 6;
            }
        }
        markDirty(DirtyGeometry);
    }
    void set_span(const SpanUniforms& span) {
        if (span == material_.span) return;
        material_.span = span;
        markDirty(DirtyMaterial);
    }

private:
    SpanMaterial material_;
};

SpanVertex row(double y, double v, float feather, const QColor& c, double alpha = 1.0) {
    // Premultiplied and rounded as Qt's rectangles store their vertex colours.
    const double a = c.alphaF() * alpha;
    return {0, float(y), float(v), feather, (unsigned char)std::lround(c.redF() * a * 255),
            (unsigned char)std::lround(c.greenF() * a * 255), (unsigned char)std::lround(c.blueF() * a * 255),
            (unsigned char)std::lround(a * 255)};
}

}  // namespace

// ---- SpanPaint ----

SpanPaint::SpanPaint(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents, true); }

void SpanPaint::set_feed(SpanFeed* feed) {
    if (feed == feed_) return;
    disconnect(feed_link_);
    feed_ = feed;
    if (feed) feed_link_ = connect(feed, &SpanFeed::changed, this, &SpanPaint::span_moved);
    update();
    emit feedChanged();
}

bool SpanPaint::span(double& left, double& width) const {
    if (!feed_) return false;
    left = feed_->x() - x();
    width = feed_->width();
    return true;
}

void SpanPaint::geometryChange(const QRectF& now, const QRectF& before) {
    QQuickItem::geometryChange(now, before);
    if (now.size() != before.size()) look_changed();
    else if (now.x() != before.x()) update();
}

void SpanPaint::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickItem::itemChange(change, data);
    if (change == ItemAntialiasingHasChanged) look_changed();
    if (change == ItemVisibleHasChanged && data.boolValue) update();
}

// ---- SpanRect ----

SpanRect::SpanRect(QQuickItem* parent) : SpanPaint(parent) {}

void SpanRect::set_color(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    look_changed();
    emit colorChanged();
}

void SpanRect::set_glow_color(const QColor& color) {
    if (color == glow_color_) return;
    glow_color_ = color;
    look_changed();
    emit glowChanged();
}

void SpanRect::set_glow_reach(double reach) {
    if (reach == glow_reach_) return;
    glow_reach_ = reach;
    look_changed();
    emit glowChanged();
}

SpanUniforms SpanRect::uniforms() const {
    double left = 0, width = 0;
    if (!span(left, width)) return {0, 0, 0, 0};
    return {float(left), float(left + std::max(0.0, width)), 0, 0};
}

QSGNode* SpanRect::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* node = static_cast<SpanNode*>(old);
    const double w = width(), h = height();
    if (w <= 0 || h <= 0 || color_.alpha() == 0) {
        delete node;
        take_look_dirty();
        return nullptr;
    }
    // A new node takes the look whether or not it changed.
    const bool fresh = !node;
    if (fresh) node = new SpanNode(false);
    if (take_look_dirty() || fresh) {
        // The glow as Qt draws a vertical gradient: its rows' colours blended between them.
        const bool glow = glow_color_.alpha() > 0 && glow_reach_ > 0;
        const std::initializer_list<SpanVertex> glow_rows = {row(-glow_reach_, 0, 0, glow_color_, 0),
                                                              row(h / 2, 0, 0, glow_color_),
                                                              row(h + glow_reach_, 0, 0, glow_color_, 0)};
        // Each of the smoothed top and bottom edges is a pair of rows half a pixel out
        // (transparent) and half a pixel in (the colour), as Qt's smoothed rectangle draws them.
        const std::initializer_list<SpanVertex> smooth_rows = {row(0, 0, -1, color_, 0), row(0, 0, 1, color_),
                                                                row(h, 0, -1, color_), row(h, 0, 1, color_, 0)};
        const std::initializer_list<SpanVertex> rows = {row(0, 0, 0, color_), row(h, 0, 0, color_)};
        const std::initializer_list<SpanVertex>& line = antialiasing() ? smooth_rows : rows;
        if (glow)
            node->set_rows(0, w, {glow_rows, line});
        else
            node->set_rows(0, w, {line});
    }
    node->set_span(uniforms());
    return node;
}

// ---- SpanPicture ----

SpanPicture::SpanPicture(QQuickItem* parent) : SpanPaint(parent) {}

QImage SpanPicture::picture_of(const QString& source) {
    if (source.isEmpty()) return {};
    if (source.startsWith(QLatin1String("data:"))) {
        const qsizetype comma = source.indexOf(QLatin1Char(','));
        if (comma < 0 || !source.left(comma).endsWith(QLatin1String(";base64"))) return {};
        return QImage::fromData(QByteArray::fromBase64(source.mid(comma + 1).toLatin1()));
    }
    const QUrl url(source);
    if (url.scheme() == QLatin1String("qrc")) return QImage(QLatin1Char(':') + url.path());
    return QImage(url.isLocalFile() ? url.toLocalFile() : source);
}

void SpanPicture::set_source(const QString& source) {
    if (source == source_) return;
    source_ = source;
    picture_ = picture_of(source);
    texture_dirty_ = true;
    look_changed();
    emit sourceChanged();
}

void SpanPicture::set_fit(Fit fit) {
    if (fit == fit_) return;
    fit_ = fit;
    look_changed();
    emit fitChanged();
}

void SpanPicture::set_picture_width(double width) {
    if (width == picture_width_) return;
    picture_width_ = width;
    look_changed();
    emit picture_widthChanged();
}

QRectF SpanPicture::picture_rect() const {
    if (picture_.isNull()) return {};
    double left = 0, width = 0;
    if (!span(left, width)) return {};
    if (fit_ == Span) return QRectF(0, 0, this->width(), height());
    // Fitted and centred in its box as Qt's Image with PreserveAspectFit paints it: the offsets
    // in the box in whole units.
    const QSizeF fitted = QSizeF(picture_.size()).scaled(QSizeF(picture_width_, height()), Qt::KeepAspectRatio);
    return QRectF(left - picture_width_ / 2 + int((picture_width_ - fitted.width()) / 2),
                  int((height() - fitted.height()) / 2), fitted.width(), fitted.height());
}

SpanUniforms SpanPicture::uniforms() const {
    double left = 0, width = 0;
    const QRectF r = picture_rect();
    if (r.isEmpty() || !span(left, width)) return {0, 0, 0, 0};
    const float scale = float(1.0 / r.width());
    if (fit_ == Span) return {float(left), float(left + std::max(0.0, width)), float(r.left()), scale};
    return {float(r.left()), float(r.right()), float(r.left()), scale};
}

QSGNode* SpanPicture::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* node = static_cast<SpanNode*>(old);
    const double w = width(), h = height();
    if (w <= 0 || h <= 0 || picture_.isNull() || !window()) {
        delete node;
        take_look_dirty();
        texture_dirty_ = true;
        return nullptr;
    }
    // A new node takes the picture and the look whether or not they changed.
    const bool fresh = !node;
    if (fresh) node = new SpanNode(true);
    if (texture_dirty_ || fresh) {
        SpanMaterial& m = node->material();
        m.texture.reset(window()->createTextureFromImage(picture_, QQuickWindow::TextureHasAlphaChannel));
        if (m.texture) {
            m.texture->setFiltering(QSGTexture::Linear);
            ++uploads_;
        }
        node->markDirty(QSGNode::DirtyMaterial);
        texture_dirty_ = false;
    }
    if (take_look_dirty() || fresh) {
        const QColor white(Qt::white);
        if (fit_ == Span) {
            node->set_rows(0, w, {{row(0, 0, 0, white), row(h, 1, 0, white)}});
        } else {
            // The vertices span the whole way the picture travels (the renderer's bounds); the
            // span's uniforms cut the picture's box out of it.
            const QSizeF fitted = QSizeF(picture_.size()).scaled(QSizeF(picture_width_, h), Qt::KeepAspectRatio);
            const double top = int((h - fitted.height()) / 2);
            node->set_rows(-picture_width_ / 2, w + picture_width_ / 2,
                           {{row(top, 0, 0, white), row(top + fitted.height(), 1, 0, white)}});
        }
    }
    node->set_span(uniforms());
    return node;
}

}  // namespace velmor::uix
