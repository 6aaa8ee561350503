#include "gauges/overview/overview_labels.h"

#include "gauges/overview/overview_gauge.h"

#include <QQuickWindow>
#include <QSGGeometry>
#include <QSGTextureMaterial>

#include <algorithm>
#include <cmath>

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
};

// The most quads a node's 16-bit indices reach.
constexpr int MAX_QUADS = 65536 / 4;

}  // namespace

// ---- OverviewLabel ----

OverviewLabel::OverviewLabel(QQuickItem* parent) : QQuickItem(parent) {}

OverviewLabel::~OverviewLabel() {
    for (const auto& link : ancestor_links_) disconnect(link);
    if (registered_) registered_->remove_label(this);
}

OverviewPanel* OverviewLabel::panel() const {
    for (QObject* o = element_; o; o = o->parent())
        if (auto* p = qobject_cast<OverviewPanel*>(o)) return p;
    return nullptr;
}

void OverviewLabel::register_with(OverviewPanel* panel) {
    if (panel == registered_) {
        placement_changed();
        return;
    }
    if (registered_) registered_->remove_label(this);
    registered_ = panel;
    if (panel) panel->add_label(this);
}

void OverviewLabel::set_element(OverviewElement* element) {
    if (element == element_) return;
    element_ = element;
    if (isComponentComplete()) register_with(panel());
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

void OverviewLabel::placement_changed() {
    if (registered_) registered_->labels_changed();
}

void OverviewLabel::follow_ancestors() {
    // The layer places a label by its place in the layer, which its ancestors' places make up:
    // any of them moving places the labels again.
    for (const auto& link : ancestor_links_) disconnect(link);
    ancestor_links_.clear();
    for (QQuickItem* a = parentItem(); a; a = a->parentItem()) {
        ancestor_links_.push_back(connect(a, &QQuickItem::xChanged, this, &OverviewLabel::placement_changed));
        ancestor_links_.push_back(connect(a, &QQuickItem::yChanged, this, &OverviewLabel::placement_changed));
    }
}

void OverviewLabel::geometryChange(const QRectF& now, const QRectF& before) {
    QQuickItem::geometryChange(now, before);
    if (now != before) placement_changed();
}

void OverviewLabel::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickItem::itemChange(change, data);
    if (change == ItemVisibleHasChanged) placement_changed();
    else if (change == ItemParentHasChanged && isComponentComplete()) {
        follow_ancestors();
        placement_changed();
    }
}

void OverviewLabel::componentComplete() {
    QQuickItem::componentComplete();
    follow_ancestors();
    register_with(panel());
}

// ---- OverviewLabels ----

OverviewLabels::OverviewLabels(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents); }

OverviewLabels::~OverviewLabels() {
    if (panel_) panel_->remove_label_layer(this);
}

void OverviewLabels::set_panel(OverviewPanel* panel) {
    if (panel == panel_) return;
    if (panel_) panel_->remove_label_layer(this);
    disconnect(panel_link_);
    drop_labels();
    panel_ = panel;
    if (panel) {
        panel->add_label_layer(this);
        // The labels' elements go with the panel.
        panel_link_ = connect(panel, &QObject::destroyed, this, [this] {
            drop_labels();
            labels_changed();
        });
    }
    labels_changed();
    emit panelChanged();
}

void OverviewLabels::set_source(QQuickItem* source) {
    if (source == source_) return;
    source_ = source;
    labels_changed();
    emit panelChanged();
}

int OverviewLabels::glyph_count() const {
    int n = 0;
    for (const OverviewLabel* l : mine_)
        if (l->shown_) n += int(l->glyphs_.size());
    return n;
}

void OverviewLabels::drop_labels() {
    mine_.clear();
    groups_.clear();
    rebuild_nodes_ = true;
}

void OverviewLabels::labels_changed() {
    placed_ = false;
    polish();
}

void OverviewLabels::label_gone(OverviewLabel* label) {
    std::erase(mine_, label);
    leave_group(label, label->atlas_.get());
    labels_changed();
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

void OverviewLabels::regroup() {
    // The atlases in use keep their groups (and nodes) in order; the others go.
    std::vector<Group> next;
    const auto add = [&](OverviewLabel* l) {
        if (!l->atlas_) return;
        for (Group& g : next)
            if (g.atlas == l->atlas_) {
                g.labels.push_back(l);
                return;
            }
        next.push_back(Group{.atlas = l->atlas_, .labels = {l}});
    };
    for (OverviewLabel* l : mine_) add(l);
    groups_ = std::move(next);
    rebuild_nodes_ = true;
}

bool OverviewLabels::lay_out(OverviewLabel& l) {
    const OverviewElement* e = l.element_;
    const bool shown = e && l.isVisible() && !e->value_text().isEmpty();
    const QString& text = shown ? e->value_text() : QString();
    const QColor color = l.element_color_ && e ? e->label_color() : l.color_;
    const std::shared_ptr<uix::GlyphAtlas>& atlas = l.atlas_for(color);
    if (shown == l.shown_ && atlas == l.atlas_ && text == l.laid_text_) return false;
    l.shown_ = shown;
    l.atlas_ = atlas;
    l.laid_text_ = text;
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

void OverviewLabels::texts_changed() {
    // A placing pending lays every label out anyway.
    if (!panel_ || !placed_) return;
    bool changed = false;
    for (OverviewLabel* l : mine_) {
        const std::shared_ptr<uix::GlyphAtlas> before = l->atlas_;
        if (!lay_out(*l)) continue;
        changed = true;
        if (l->atlas_ != before) {
            leave_group(l, before.get());
            Group& g = group_of(l->atlas_);
            g.labels.push_back(l);
            g.dirty = true;
        } else {
            mark_dirty(l->atlas_.get());
        }
    }
    if (changed) update();
}

void OverviewLabels::updatePolish() {
    if (placed_) return;
    placed_ = true;
    mine_.clear();
    if (panel_)
        for (OverviewLabel* l : panel_->labels())
            if (!source_ || source_->isAncestorOf(l)) mine_.push_back(l);
    for (OverviewLabel* l : mine_) {
        l->offset_ = l->mapToItem(this, QPointF(0, 0));
        l->shown_ = false;
        l->laid_text_.clear();
        lay_out(*l);
    }
    regroup();
    update();
}

void OverviewLabels::geometryChange(const QRectF& now, const QRectF& before) {
    QQuickItem::geometryChange(now, before);
    // The labels' places are taken from the layer's corner.
    if (now.topLeft() != before.topLeft()) labels_changed();
}

void OverviewLabels::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickItem::itemChange(change, data);
    if (change == ItemSceneChange) update();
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
            quint16* idx = geometry->indexDataAsUShort();
            for (int i = 0; i < node->capacity; ++i) {
                const quint16 v = quint16(4 * i);
                const quint16 six[6] = {v, quint16(v + 1), quint16(v + 2), v, quint16(v + 2), quint16(v + 3)};
                std::copy(six, six + 6, idx + 6 * i);
            }
        }
        const QSize size = texture ? texture->textureSize() : QSize();
        const double aw = std::max(1, size.width()), ah = std::max(1, size.height());
        QSGGeometry::TexturedPoint2D* v = geometry->vertexDataAsTexturedPoint2D();
        int written = 0;
        for (const OverviewLabel* l : g.labels) {
            if (!l->shown_) continue;
            const bool snapped = snap && l->scale_ == 1.0;
            // The label's own fraction of a device pixel in the scene.
            const QPointF at = scene + l->offset_;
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
                r.translate(l->offset_);
                const double u0 = gl.cell.x() / aw, v0 = gl.cell.y() / ah;
                const double u1 = (gl.cell.x() + gl.cell.width()) / aw, v1 = (gl.cell.y() + gl.cell.height()) / ah;
                QSGGeometry::TexturedPoint2D* q = v + 4 * written;
                q[0].set(float(r.left()), float(r.top()), float(u0), float(v0));
                q[1].set(float(r.right()), float(r.top()), float(u1), float(v0));
                q[2].set(float(r.right()), float(r.bottom()), float(u1), float(v1));
                q[3].set(float(r.left()), float(r.bottom()), float(u0), float(v1));
                ++written;
            }
        }
        // The rest of the room draws nothing.
        for (int i = written; i < node->capacity; ++i)
            for (int k = 0; k < 4; ++k) v[4 * i + k].set(0, 0, 0, 0);
        node->markDirty(QSGNode::DirtyGeometry);
    }
    return root;
}

}  // namespace velmor::gauges
