#include "uix/kit/glyph_text.h"

#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGTextureMaterial>

#include <cmath>

namespace velmor::uix {

// ---- layout ----

void GlyphLayout::set_text(const QString& text, GlyphAtlas& atlas, const Box& box) {
    quads_.clear();
    quads_.reserve(size_t(text.size()));
    double pen = 0;
    for (QChar c : text) {
        const GlyphAtlas::Glyph& g = atlas.glyph(c);
        quads_.push_back(Quad{.c = c, .pen = QPointF(pen, 0), .box = g.box, .cell = g.cell});
        pen += g.advance;
    }
    advance_ = pen;
    // A Text's line: the font's line rounded up; a proportional line height below one keeps
    // about the whole line for a single line of text, as Text does.
    const double line = std::ceil(atlas.line_height());
    const double lh = box.line_height > 0 ? box.line_height : 1.0;
    height_ = lh < 1 ? line * lh + std::floor(line * (1 - lh)) : line * lh;

    double x = 0, y = 0;
    if (box.horizontal & Qt::AlignHCenter) x = (box.size.width() - advance_) / 2;
    else if (box.horizontal & Qt::AlignRight) x = box.size.width() - advance_;
    if (box.vertical & Qt::AlignVCenter) y = (box.size.height() - height_) / 2;
    else if (box.vertical & Qt::AlignBottom) y = box.size.height() - height_;
    const double baseline = y + atlas.ascent() + (lh > 1 ? line * (lh - 1) : 0);
    for (Quad& q : quads_) q.pen += QPointF(x, baseline);

    if (quads_.size() > slots_.size()) {
        slots_.resize(quads_.size());
        dirty_.resize(quads_.size(), true);
    }
    for (size_t i = 0; i < slots_.size(); ++i) {
        const Quad next = i < quads_.size() ? quads_[i] : Quad{};
        if (!(slots_[i] == next)) {
            slots_[i] = next;
            dirty_[i] = true;
        }
    }
}

std::vector<int> GlyphLayout::changed_slots() const {
    std::vector<int> out;
    for (size_t i = 0; i < dirty_.size(); ++i)
        if (dirty_[i]) out.push_back(int(i));
    return out;
}

QSGGeometry* GlyphLayout::make_geometry() {
    auto* g = new QSGGeometry(QSGGeometry::defaultAttributes_TexturedPoint2D(), 0, 0, QSGGeometry::UnsignedShortType);
    g->setDrawingMode(QSGGeometry::DrawTriangles);
    return g;
}

const GlyphLayout::Vertex* GlyphLayout::slot_vertices(const QSGGeometry* geometry, int i) {
    return geometry->vertexDataAsTexturedPoint2D() + 4 * i;
}

bool GlyphLayout::sync(QSGGeometry* geometry, QSize atlas_size, QPointF scene, double dpr, bool snap) {
    const int n = capacity();
    bool all = geometry->vertexCount() != 4 * n || atlas_size != synced_atlas_size_ || snap != synced_snap_;
    // Only the fraction of a pixel matters to the rounding.
    const QPointF fraction = snap ? QPointF(scene.x() * dpr - std::floor(scene.x() * dpr),
                                            scene.y() * dpr - std::floor(scene.y() * dpr))
                                  : QPointF();
    if (snap && fraction != synced_scene_) all = true;
    if (geometry->vertexCount() != 4 * n) {
        geometry->allocate(4 * n, 6 * n);
        quint16* idx = geometry->indexDataAsUShort();
        for (int i = 0; i < n; ++i) {
            const quint16 v = quint16(4 * i);
            const quint16 six[6] = {v, quint16(v + 1), quint16(v + 2), v, quint16(v + 2), quint16(v + 3)};
            std::copy(six, six + 6, idx + 6 * i);
        }
    }
    synced_atlas_size_ = atlas_size;
    synced_scene_ = fraction;
    synced_snap_ = snap;
    const double aw = std::max(1, atlas_size.width()), ah = std::max(1, atlas_size.height());
    Vertex* v = geometry->vertexDataAsTexturedPoint2D();
    bool wrote = false;
    for (int i = 0; i < n; ++i) {
        if (!all && !dirty_[size_t(i)]) continue;
        dirty_[size_t(i)] = false;
        wrote = true;
        Vertex* q = v + 4 * i;
        const Quad& s = slots_[size_t(i)];
        if (s.box.isEmpty() || s.cell.isEmpty()) {
            for (int k = 0; k < 4; ++k) q[k].set(0, 0, 0, 0);
            continue;
        }
        QPointF pen = s.pen;
        if (snap) {
            // The pen on a whole device pixel of the scene.
            pen.setX((std::round((fraction.x() + pen.x() * dpr)) - fraction.x()) / dpr);
            pen.setY((std::round((fraction.y() + pen.y() * dpr)) - fraction.y()) / dpr);
        }
        const QRectF r = s.box.translated(pen);
        const double u0 = s.cell.x() / aw, v0 = s.cell.y() / ah;
        const double u1 = (s.cell.x() + s.cell.width()) / aw, v1 = (s.cell.y() + s.cell.height()) / ah;
        q[0].set(float(r.left()), float(r.top()), float(u0), float(v0));
        q[1].set(float(r.right()), float(r.top()), float(u1), float(v0));
        q[2].set(float(r.right()), float(r.bottom()), float(u1), float(v1));
        q[3].set(float(r.left()), float(r.bottom()), float(u0), float(v1));
    }
    return wrote;
}

// ---- item ----

namespace {

class GlyphTextNode : public QSGGeometryNode {
public:
    GlyphTextNode() {
        setGeometry(GlyphLayout::make_geometry());
        setFlag(OwnsGeometry);
        setMaterial(&material);
        setOpaqueMaterial(&opaque);
        material.setFiltering(QSGTexture::Linear);
        opaque.setFiltering(QSGTexture::Linear);
    }
    QSGTextureMaterial material;
    QSGOpaqueTextureMaterial opaque;
    // The atlas drawn, by its serial only: the node is deleted on the render thread, and an
    // atlas (its font) let go there could free font engines the GUI thread still counts on.
    // The item holds the atlas, and with it the texture, while the node draws it.
    quint64 atlas = 0;
    int generation = -1;
    QSGTexture* texture = nullptr;
};

}  // namespace

void GlyphFeed::set_text(const QString& text) {
    if (text == text_) return;
    text_ = text;
    emit textChanged();
}

GlyphText::GlyphText(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents);
    take_atlas();
}

GlyphText::~GlyphText() = default;

void GlyphText::set_text(const QString& text) {
    if (text == text_) return;
    text_ = text;
    relayout();
    emit textChanged();
}

void GlyphText::set_feed(GlyphFeed* feed) {
    if (feed == feed_) return;
    disconnect(feed_link_);
    feed_ = feed;
    if (feed) {
        feed_link_ = connect(feed, &GlyphFeed::textChanged, this, [this] {
            if (feed_) set_text(feed_->text());
        });
        set_text(feed->text());
    }
    emit feedChanged();
}

void GlyphText::set_font(const QFont& font) {
    if (font == font_ && font.resolveMask() == font_.resolveMask()) return;
    font_ = font;
    take_atlas();
    relayout();
    emit fontChanged();
}

void GlyphText::set_color(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    take_atlas();
    relayout();
    emit colorChanged();
}

void GlyphText::set_horizontal_alignment(Qt::Alignment a) {
    a &= Qt::AlignHorizontal_Mask;
    if (a == box_.horizontal) return;
    box_.horizontal = a;
    relayout();
    emit alignmentChanged();
}

void GlyphText::set_vertical_alignment(Qt::Alignment a) {
    a &= Qt::AlignVertical_Mask;
    if (a == box_.vertical) return;
    box_.vertical = a;
    relayout();
    emit alignmentChanged();
}

void GlyphText::set_line_height(double h) {
    if (h == box_.line_height) return;
    box_.line_height = h;
    relayout();
    emit alignmentChanged();
}

void GlyphText::take_atlas() { atlas_ = GlyphAtlas::shared(font_, color_); }

void GlyphText::componentComplete() {
    QQuickItem::componentComplete();
    relayout();
}

void GlyphText::relayout() {
    // Bindings made at creation (a size that follows the item's own height) settle first.
    if (!isComponentComplete()) return;
    box_.size = size();
    layout_.set_text(text_, *atlas_, box_);
    // The implicit size first: a width that follows it changes the box, laid out once more.
    setImplicitSize(layout_.advance(), layout_.height());
    if (box_.size != size()) {
        box_.size = size();
        layout_.set_text(text_, *atlas_, box_);
    }
    update();
}

void GlyphText::geometryChange(const QRectF& now, const QRectF& before) {
    QQuickItem::geometryChange(now, before);
    if (now.size() != before.size() && now.size() != box_.size) relayout();
    // A move changes the pixel rounding.
    else if (now.topLeft() != before.topLeft()) update();
}

void GlyphText::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickItem::itemChange(change, data);
    if (change == ItemSceneChange) update();
}

QSGNode* GlyphText::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* node = static_cast<GlyphTextNode*>(old);
    if (text_.isEmpty() && !node) return nullptr;
    if (!node) node = new GlyphTextNode;
    QQuickWindow* w = window();
    // The window's upload is looked up only when the atlas or its image changed.
    QSGTexture* texture = node->texture;
    if (node->atlas != atlas_->serial() || node->generation != atlas_->generation()) {
        texture = atlas_->texture(w);
        node->generation = atlas_->generation();
    }
    if (texture != node->texture || node->atlas != atlas_->serial()) {
        node->texture = texture;
        node->atlas = atlas_->serial();
        node->material.setTexture(texture);
        node->opaque.setTexture(texture);
        node->markDirty(QSGNode::DirtyMaterial);
    }
    // Pixel rounding where the item is only moved (not turned or scaled) into the scene; the
    // item's transform to the scene is worked out once (each mapToScene walks the parents).
    const QTransform t = itemTransform(nullptr, nullptr);
    const QPointF o(t.dx(), t.dy());
    const bool snap = t.m11() == 1 && t.m12() == 0 && t.m21() == 0 && t.m22() == 1 && t.m13() == 0 && t.m23() == 0 &&
                      t.m33() == 1;
    const double dpr = w ? w->effectiveDevicePixelRatio() : 1.0;
    if (layout_.sync(node->geometry(), texture ? texture->textureSize() : QSize(), o, dpr, snap))
        node->markDirty(QSGNode::DirtyGeometry);
    return node;
}

}  // namespace velmor::uix
