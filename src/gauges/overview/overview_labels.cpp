#include "gauges/overview/overview_labels.h"

#include "gauges/overview/overview_gauge.h"

#include <QQuickWindow>
#include <QSGGeometry>
#include <QSGTextureMaterial>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace velmor::gauges {

namespace {

// The glyphs of one atlas: textured quads, indexed triangles.
class GlyphGroupNode : public QSGGeometryNode {
public:
    GlyphGroupNode() {
        auto* g = new QSGGeometry(QSGGeometry::defaultAttributes_TexturedPoint2D(), 0, 0, QSGGeometry::UnsignedShortType);
        g->setDrawingMode(QSGGeometry::DrawTriangles);
        setGeometry(g);
        setFlag(OwnsGeometry);
        setMaterial(&material);
        setOpaqueMaterial(&opaque);
        material.setFiltering(QSGTexture::Linear);
        opaque.setFiltering(QSGTexture::Linear);
    }
    QSGTextureMaterial material;
    QSGOpaqueTextureMaterial opaque;
    // The atlas drawn, by its serial only (the layer holds the atlas while the node draws it).
    quint64 atlas = 0;
    int generation = -1;
    QSGTexture* texture = nullptr;
    int capacity = 0;  // quads allocated
    int used = 0;      // quads the last write filled
};

// The most quads a node's 16-bit indices reach.
constexpr int MAX_QUADS = 65536 / 4;

}  // namespace

// ---- OverviewLabel ----

OverviewLabel::OverviewLabel(QQuickItem* parent) : OverviewPart(parent) {}

OverviewPanel* OverviewLabel::owner() const {
    for (QObject* o = element_; o; o = o->parent())
        if (auto* p = qobject_cast<OverviewPanel*>(o)) return p;
    return nullptr;
}

void OverviewLabel::set_element(OverviewElement* element) {
    if (element == element_) return;
    element_ = element;
    owner_changed();
    emit elementChanged();
}

void OverviewLabel::set_font(const QFont& font) {
    if (font == font_ && font.resolveMask() == font_.resolveMask()) return;
    font_ = font;
    atlases_.clear();
    placement_changed();
    emit fontChanged();
}

void OverviewLabel::set_color(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    color_rgb_ = color.rgba();
    placement_changed();
    emit colorChanged();
}

void OverviewLabel::set_element_color(bool on) {
    if (on == element_color_) return;
    element_color_ = on;
    placement_changed();
    emit colorChanged();
}

void OverviewLabel::set_horizontal_alignment(Qt::Alignment a) {
    a &= Qt::AlignHorizontal_Mask;
    if (a == horizontal_) return;
    horizontal_ = a;
    placement_changed();
    emit alignmentChanged();
}

const std::shared_ptr<uix::GlyphAtlas>& OverviewLabel::atlas_for(const QColor& c) {
    const QRgb key = c.rgba();
    for (const auto& [rgb, atlas] : atlases_)
        if (rgb == key) return atlas;
    atlases_.emplace_back(key, uix::GlyphAtlas::shared(font_, c));
    return atlases_.back().second;
}

// ---- OverviewLabels ----

OverviewLabels::OverviewLabels(QQuickItem* parent) : OverviewLayer(parent) {}

bool OverviewLabels::takes(const OverviewPart* part) const { return qobject_cast<const OverviewLabel*>(part); }

std::vector<OverviewLabel*> OverviewLabels::labels() const {
    std::vector<OverviewLabel*> out;
    for (OverviewPart* p : parts()) out.push_back(static_cast<OverviewLabel*>(p));
    return out;
}

int OverviewLabels::glyph_count() const {
    int n = 0;
    for (OverviewPart* p : parts())
        if (const auto* l = static_cast<const OverviewLabel*>(p); l->shown_) n += int(l->glyphs_.size());
    return n;
}

void OverviewLabels::forget(OverviewPart* part) {
    auto* l = static_cast<OverviewLabel*>(part);
    leave_group(l, l->atlas_.get());
}

OverviewLabels::Group& OverviewLabels::group_of(const std::shared_ptr<uix::GlyphAtlas>& atlas) {
    for (Group& g : groups_)
        if (g.atlas == atlas) return g;
    groups_.push_back(Group{.atlas = atlas});
    return groups_.back();
}

void OverviewLabels::mark_dirty(const uix::GlyphAtlas* atlas) {
    for (Group& g : groups_)
        if (g.atlas.get() == atlas) g.dirty = true;
}

void OverviewLabels::leave_group(OverviewLabel* label, const uix::GlyphAtlas* atlas) {
    for (Group& g : groups_) {
        if (g.atlas.get() != atlas) continue;
        if (const auto at = std::find(g.labels.begin(), g.labels.end(), label); at != g.labels.end()) {
            g.labels.erase(at);
            g.dirty = true;
        }
    }
}

void OverviewLabels::placed() {
    // Every label laid out again; the atlases in use make the groups (and nodes) in order.
    groups_.clear();
    for (OverviewPart* p : parts()) {
        auto* l = static_cast<OverviewLabel*>(p);
        l->laid_ = false;
        lay_out(*l);
        if (l->atlas_) group_of(l->atlas_).labels.push_back(l);
    }
    rebuild_nodes_ = true;
}

bool OverviewLabels::lay_out(OverviewLabel& l) {
    const OverviewElement* e = l.element_.data();
    const bool shown = e && l.isVisible() && !e->value_text().isEmpty();
    const quint32 serial = e ? e->text_serial() : 0;
    const bool element_color = l.element_color_ && e;
    const QRgb rgb = element_color ? e->label_rgb() : l.color_rgb_;
    // The element's serial and colour say whether anything changed; the text is taken only then.
    if (l.laid_ && shown == l.shown_ && serial == l.laid_serial_ && rgb == l.laid_rgb_) return false;
    if (!l.laid_ || rgb != l.laid_rgb_ || !l.atlas_) l.atlas_ = l.atlas_for(element_color ? e->label_color() : l.color_);
    l.laid_ = true;
    l.laid_serial_ = serial;
    l.laid_rgb_ = rgb;
    l.shown_ = shown;
    const QString& text = shown ? e->value_text() : QString();
    l.laid_text_ = text;
    uix::GlyphAtlas* atlas = l.atlas_.get();
    l.glyphs_.clear();
    // As a one-line text in the label's box: the pen advances glyph after glyph; the line is the
    // font's, rounded up, centred in the height; the run aligned in the width.
    double pen = 0;
    for (QChar c : text) {
        const uix::GlyphAtlas::Glyph& g = atlas->glyph(c);
        if (!g.box.isEmpty() && !g.cell.isEmpty()) l.glyphs_.push_back({QPointF(pen, 0), g.box, g.cell});
        pen += g.advance;
    }
    const double w = l.width(), h = l.height();
    const double line = std::ceil(atlas->line_height());
    double x = 0;
    if (l.horizontal_ & Qt::AlignHCenter) x = (w - pen) / 2;
    else if (l.horizontal_ & Qt::AlignRight) x = w - pen;
    const double baseline = (h - line) / 2 + atlas->ascent();
    for (OverviewLabel::Glyph& g : l.glyphs_) g.pen += QPointF(x, baseline);
    // Too wide a text is scaled into the box around its alignment point.
    const double text_width = std::max(1.0, pen);
    l.scale_ = text_width > w && w > 0 ? w / text_width : 1.0;
    const double ox = l.horizontal_ & Qt::AlignLeft ? 0 : l.horizontal_ & Qt::AlignRight ? w : w / 2;
    l.origin_ = QPointF(ox, h / 2);
    return true;
}

void OverviewLabels::values_changed() {
    // A placing pending lays every label out anyway.
    if (!is_placed()) return;
    bool changed = false;
    for (OverviewPart* p : parts()) {
        auto* l = static_cast<OverviewLabel*>(p);
        const uix::GlyphAtlas* before = l->atlas_.get();
        if (!lay_out(*l)) continue;
        changed = true;
        if (l->atlas_.get() != before) {
            leave_group(l, before);
            Group& g = group_of(l->atlas_);
            g.labels.push_back(l);
            g.dirty = true;
        } else {
            mark_dirty(l->atlas_.get());
        }
    }
    if (changed) update();
}

QSGNode* OverviewLabels::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    QSGNode* root = old;
    if (!root) {
        root = new QSGNode;
        rebuild_nodes_ = true;
    }
    if (rebuild_nodes_) {
        while (QSGNode* child = root->firstChild()) {
            root->removeChildNode(child);
            delete child;
        }
        for (Group& g : groups_) {
            g.node = nullptr;
            g.dirty = true;
        }
        rebuild_nodes_ = false;
    }
    QQuickWindow* w = window();
    // Pens on whole device pixels where the layer is only moved into the scene; its transform is
    // worked out once a frame.
    const QTransform t = itemTransform(nullptr, nullptr);
    const bool snap = t.m11() == 1 && t.m12() == 0 && t.m21() == 0 && t.m22() == 1 && t.m13() == 0 && t.m23() == 0 &&
                      t.m33() == 1;
    const double dpr = w ? w->effectiveDevicePixelRatio() : 1.0;
    const QPointF scene(t.dx(), t.dy());
    const QPointF fraction = snap ? QPointF(scene.x() * dpr - std::floor(scene.x() * dpr), scene.y() * dpr - std::floor(scene.y() * dpr))
                                  : QPointF();
    const bool all = snap != synced_snap_ || fraction != synced_fraction_;
    synced_snap_ = snap;
    synced_fraction_ = fraction;

    synced_nodes_ = 0;
    for (Group& g : groups_) {
        auto* node = static_cast<GlyphGroupNode*>(g.node);
        if (!node) {
            node = new GlyphGroupNode;
            root->appendChildNode(node);
            g.node = node;
            g.dirty = true;
        }
        ++synced_nodes_;
        // The window's upload is looked up only when the atlas or its image changed.
        QSGTexture* texture = node->texture;
        if (node->atlas != g.atlas->serial() || node->generation != g.atlas->generation()) {
            texture = g.atlas->texture(w);
            node->generation = g.atlas->generation();
        }
        if (texture != node->texture || node->atlas != g.atlas->serial()) {
            node->texture = texture;
            node->atlas = g.atlas->serial();
            node->material.setTexture(texture);
            node->opaque.setTexture(texture);
            node->markDirty(QSGNode::DirtyMaterial);
            g.dirty = true;
        }
        if (!g.dirty && !all) continue;
        g.dirty = false;

        int quads = 0;
        for (const OverviewLabel* l : g.labels)
            if (l->shown_) quads += int(l->glyphs_.size());
        quads = std::min(quads, MAX_QUADS);
        QSGGeometry* geometry = node->geometry();
        if (quads > node->capacity) {
            // Room for a few more glyphs, so that a longer number rarely allocates again.
            node->capacity = std::min(MAX_QUADS, quads + 8);
            geometry->allocate(4 * node->capacity, 6 * node->capacity);
            std::memset(geometry->vertexData(), 0, size_t(geometry->vertexCount()) * size_t(geometry->sizeOfVertex()));
            node->used = 0;
            quint16* idx = geometry->indexDataAsUShort();
            for (int i = 0; i < node->capacity; ++i) {
                const quint16 v = quint16(4 * i);
                const quint16 six[6] = {v, quint16(v + 1), quint16(v + 2), v, quint16(v + 2), quint16(v + 3)};
                std::copy(six, six + 6, idx + 6 * i);
            }
        }
        const QSize size = texture ? texture->textureSize() : QSize();
        const double sx = 1.0 / std::max(1, size.width()), sy = 1.0 / std::max(1, size.height());
        QSGGeometry::TexturedPoint2D* v = geometry->vertexDataAsTexturedPoint2D();
        int written = 0;
        for (const OverviewLabel* l : g.labels) {
            if (!l->shown_) continue;
            const bool snapped = snap && l->scale_ == 1.0;
            // The label's own fraction of a device pixel in the scene.
            const QPointF at = scene + l->offset();
            const QPointF lf = snapped ? QPointF(at.x() * dpr - std::floor(at.x() * dpr), at.y() * dpr - std::floor(at.y() * dpr))
                                       : QPointF();
            const double s = l->scale_;
            const QPointF o = l->origin_;
            for (const OverviewLabel::Glyph& gl : l->glyphs_) {
                if (written == quads) break;
                QPointF pen = gl.pen;
                if (snapped) {
                    pen.setX((std::round(lf.x() + pen.x() * dpr) - lf.x()) / dpr);
                    pen.setY((std::round(lf.y() + pen.y() * dpr) - lf.y()) / dpr);
                }
                QRectF r = gl.box.translated(pen);
                if (s != 1.0) r = QRectF(o + (r.topLeft() - o) * s, r.size() * s);
                r.translate(l->offset());
                const double u0 = gl.cell.x() * sx, v0 = gl.cell.y() * sy;
                const double u1 = (gl.cell.x() + gl.cell.width()) * sx, v1 = (gl.cell.y() + gl.cell.height()) * sy;
                QSGGeometry::TexturedPoint2D* q = v + 4 * written;
                q[0].set(float(r.left()), float(r.top()), float(u0), float(v0));
                q[1].set(float(r.right()), float(r.top()), float(u1), float(v0));
                q[2].set(float(r.right()), float(r.bottom()), float(u1), float(v1));
                q[3].set(float(r.left()), float(r.bottom()), float(u0), float(v1));
                ++written;
            }
        }
        // What the last write filled beyond these draws nothing (the room after it is empty).
        for (int i = written; i < node->used; ++i)
            for (int k = 0; k < 4; ++k) v[4 * i + k].set(0, 0, 0, 0);
        node->used = written;
        node->markDirty(QSGNode::DirtyGeometry);
    }
    return root;
}

}  // namespace velmor::gauges
