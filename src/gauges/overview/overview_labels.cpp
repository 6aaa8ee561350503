#include "gauges/overview/overview_labels.h"

#include "gauges/overview/overview_gauge.h"

#include <QQuickWindow>
#include <QSGGeometry>
#include <QSGTextureMaterial>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace velmor::gauges {

namespace {

// The glyphs of a layer: textured quads, indexed triangles, over the layer's sheet.
class GlyphSheetNode : public QSGGeometryNode {
public:
    GlyphSheetNode() {
        auto* g = new QSGGeometry(QSGGeometry::defaultAttributes_TexturedPoint2D(), 0, 0, QSGGeometry::UnsignedShortType);
        g->setDrawingMode(QSGGeometry::DrawTriangles);
        setGeometry(g);
        setFlag(OwnsGeometry);
        setMaterial(&material);
        setOpaqueMaterial(&opaque);
        material.setFiltering(QSGTexture::Linear);
        opaque.setFiltering(QSGTexture::Linear);
    }
    ~GlyphSheetNode() override { delete texture; }
    QSGTextureMaterial material;
    QSGOpaqueTextureMaterial opaque;
    QSGTexture* texture = nullptr;  // the sheet's, made on this side
    int sheet = 0;                  // the sheet it was made from
    int capacity = 0;               // quads allocated
    int used = 0;                   // quads the last write filled
};

// Between two atlases in the sheet: empty rows, so that filtering never reaches the next.
constexpr int SHEET_GAP = 2;

// The most quads a node's 16-bit indices reach.
constexpr int MAX_QUADS = 65536 / 4;

// Whether a glyph draws a quad (a space has none).
bool has_quad(const uix::GlyphAtlas::Cell& g) { return g.box_w > 0 && g.box_h > 0 && g.cell_w > 0 && g.cell_h > 0; }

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
    QObject::disconnect(element_gone_);
    element_ = element;
    // The layer's pass reads the element: when it goes, the layer places its labels again.
    if (element) element_gone_ = connect(element, &QObject::destroyed, this, &OverviewLabel::placement_changed);
    owner_changed();
    emit elementChanged();
}

void OverviewLabel::set_font(const QFont& font) {
    if (font == font_ && font.resolveMask() == font_.resolveMask()) return;
    font_ = font;
    font_key_ = font.key();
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

void OverviewLabel::keep_atlas(const std::shared_ptr<uix::GlyphAtlas>& atlas) {
    const QRgb key = atlas->color().rgba();
    for (const auto& [rgb, kept] : atlases_)
        if (rgb == key) return;
    atlases_.emplace_back(key, atlas);
}

QString OverviewLabel::shown_text() const { return shown_ && element_ ? element_->value_text() : QString(); }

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

void OverviewLabels::forget(OverviewPart*) {
    dirty_ = true;
    watch_.clear();
    relaid_.clear();
}

void OverviewLabels::watch_labels() {
    watch_.clear();
    relaid_.clear();
    for (OverviewPart* p : parts()) {
        auto* l = static_cast<OverviewLabel*>(p);
        watch_.push_back({.element = l->element_,
                          .label = l,
                          .serial = l->laid_serial_,
                          .rgb = l->laid_rgb_,
                          .color_rgb = l->color_rgb_,
                          .element_color = l->element_color_,
                          .visible = l->visible_,
                          .shown = l->shown_});
    }
}

const OverviewLabels::SheetSlot* OverviewLabels::slot_of(const uix::GlyphAtlas* atlas) const {
    for (const SheetSlot& slot : sheet_slots_)
        if (slot.atlas.get() == atlas) return &slot;
    return nullptr;
}

bool OverviewLabels::sheet_current() {
    const quint64 changes = uix::GlyphAtlas::image_changes();
    if (!atlas_taken_ && changes == sheet_seen_changes_) return true;
    for (const SheetSlot& slot : sheet_slots_)
        if (slot.generation != slot.atlas->generation()) return false;
    if (atlas_taken_)
        for (OverviewPart* p : parts()) {
            const auto* l = static_cast<const OverviewLabel*>(p);
            if (l->atlas_ && l->sheet_y_ < 0) return false;
        }
    sheet_seen_changes_ = changes;
    return true;
}

void OverviewLabels::make_sheet(bool compact) {
    std::vector<SheetSlot> kept;
    const auto keep = [&](const std::shared_ptr<uix::GlyphAtlas>& atlas) {
        for (const SheetSlot& s : kept)
            if (s.atlas == atlas) return;
        kept.push_back({atlas, 0, 0});
    };
    // The atlases of before first, in their order (a colour a label left stays for its return).
    if (!compact)
        for (const SheetSlot& s : sheet_slots_) keep(s.atlas);
    for (OverviewPart* p : parts()) {
        const auto* l = static_cast<const OverviewLabel*>(p);
        if (l->atlas_) keep(l->atlas_);
        if (l->element_color_)
            for (const auto& [rgb, atlas] : l->atlases_) keep(atlas);
    }
    // The same atlases as they were: the sheet stays (a placing after a move or a resize that
    // kept the fonts).
    if (kept.size() == sheet_slots_.size() &&
        std::equal(kept.begin(), kept.end(), sheet_slots_.begin(), [](const SheetSlot& a, const SheetSlot& b) {
            return a.atlas == b.atlas && b.generation == b.atlas->generation();
        })) {
        for (OverviewPart* p : parts()) {
            auto* l = static_cast<OverviewLabel*>(p);
            const SheetSlot* slot = l->atlas_ ? slot_of(l->atlas_.get()) : nullptr;
            l->sheet_y_ = slot ? slot->y : -1;
        }
        atlas_taken_ = false;
        return;
    }
    int width = 1, height = 0;
    for (SheetSlot& s : kept) {
        s.generation = s.atlas->generation();
        s.y = height;
        width = std::max(width, s.atlas->image().width());
        height += s.atlas->image().height() + SHEET_GAP;
    }
    QImage sheet(width, std::max(1, height), QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::transparent);
    for (const SheetSlot& s : kept) {
        const QImage& image = s.atlas->image();
        const QImage source = image.format() == sheet.format() ? image : image.convertToFormat(sheet.format());
        const size_t line = size_t(source.width()) * 4;
        for (int y = 0; y < source.height(); ++y) std::memcpy(sheet.scanLine(s.y + y), source.constScanLine(y), line);
    }
    sheet_ = std::move(sheet);
    sheet_slots_ = std::move(kept);
    ++sheet_serial_;
    for (OverviewPart* p : parts()) {
        auto* l = static_cast<OverviewLabel*>(p);
        const SheetSlot* slot = l->atlas_ ? slot_of(l->atlas_.get()) : nullptr;
        l->sheet_y_ = slot ? slot->y : -1;
    }
    atlas_taken_ = false;
}

void OverviewLabels::placed() {
    // Every label laid out again, and a sheet of just the atlases in use: for a label in its
    // element's colour (a zone's heat step) every colour it may take, when the gauge made them,
    // so that a new step finds its atlas in the sheet.
    const auto* gauge = panel() ? qobject_cast<const OverviewGauge*>(panel()->parent()) : nullptr;
    for (OverviewPart* p : parts()) {
        auto* l = static_cast<OverviewLabel*>(p);
        if (l->element_color_ && gauge)
            if (const auto* atlases = gauge->zone_label_atlases(l->font_key_))
                for (const auto& a : *atlases) {
                    // With the glyphs of the units the number is written with, drawn now: a
                    // glyph drawn later would make the sheet again.
                    if (const OverviewElement* e = l->element_)
                        for (QChar c : e->units()) a->glyph(c);
                    l->keep_atlas(a);
                }
        l->box_w_ = l->width();
        l->box_h_ = l->height();
        l->visible_ = l->isVisible();
        l->laid_ = false;
        lay_out(*l, seen_now(*l));
    }
    make_sheet(true);
    watch_labels();
    follow_scene();
    dirty_ = true;
}

void OverviewLabels::follow_scene() {
    scene_known_ = false;
    for (const auto& link : scene_links_) disconnect(link);
    scene_links_.clear();
    const auto moved = [this] {
        scene_known_ = false;
        update();
    };
    for (QQuickItem* a = this; a; a = a->parentItem()) {
        scene_links_.push_back(connect(a, &QQuickItem::xChanged, this, moved));
        scene_links_.push_back(connect(a, &QQuickItem::yChanged, this, moved));
        scene_links_.push_back(connect(a, &QQuickItem::scaleChanged, this, moved));
        scene_links_.push_back(connect(a, &QQuickItem::rotationChanged, this, moved));
        // An ancestor that goes under another item changes the chain followed (this item's own
        // parent: itemChange).
        if (a != this)
            scene_links_.push_back(connect(a, &QQuickItem::parentChanged, this, [this] {
                follow_scene();
                update();
            }));
    }
}

void OverviewLabels::itemChange(ItemChange change, const ItemChangeData& data) {
    OverviewLayer::itemChange(change, data);
    if (change == ItemParentHasChanged || change == ItemSceneChange) follow_scene();
}

OverviewLabels::Seen OverviewLabels::seen_now(const OverviewLabel& l) {
    const OverviewElement* e = l.element_.get();
    return {.shown = e && l.visible_ && !e->value_text().isEmpty(),
            .serial = e ? e->text_serial() : 0,
            .rgb = l.element_color_ && e ? e->label_rgb() : l.color_rgb_,
            .text = e ? QStringView(e->value_text()) : QStringView()};
}

bool OverviewLabels::lay_out(OverviewLabel& l, const Seen& now) {
    const OverviewElement* e = l.element_.get();
    const bool shown = now.shown;
    const quint32 serial = now.serial;
    const bool element_color = l.element_color_ && e;
    const QRgb rgb = now.rgb;
    // The element's serial and colour say whether anything changed; the text is taken only then.
    if (l.laid_ && shown == l.shown_ && serial == l.laid_serial_ && rgb == l.laid_rgb_) return false;
    if (!l.laid_ || rgb != l.laid_rgb_ || !l.atlas_) {
        const std::shared_ptr<uix::GlyphAtlas>& atlas = l.atlas_for(element_color ? e->label_color() : l.color_);
        if (atlas != l.atlas_) {
            l.atlas_ = atlas;
            const SheetSlot* slot = slot_of(atlas.get());
            l.sheet_y_ = slot ? slot->y : -1;
            atlas_taken_ |= !slot;
        }
    }
    // The same atlas and a text shown before and now: perhaps only some digits changed.
    const bool in_place = l.laid_ && rgb == l.laid_rgb_ && shown && l.shown_ && lay_out_in_place(l, now.text);
    l.laid_ = true;
    l.laid_serial_ = serial;
    l.laid_rgb_ = rgb;
    l.shown_ = shown;
    l.run_dirty_ = true;
    if (in_place) return true;
    l.changed_glyphs_ = ~0u;
    uix::GlyphAtlas* atlas = l.atlas_.get();
    l.glyphs_.clear();
    const bool kept = shown && now.text.size() <= OverviewLabel::LAID_ROOM;
    l.laid_length_ = kept ? int(now.text.size()) : -1;
    l.laid_quads_ = 0;
    // As a one-line text in the label's box: the pen advances glyph after glyph; the line is the
    // font's, rounded up, centred in the height; the run aligned in the width.
    double pen = 0;
    if (shown)
        for (qsizetype i = 0; i < now.text.size(); ++i) {
            const QChar c = now.text[i];
            const uix::GlyphAtlas::Cell g = atlas->cell(c);
            if (has_quad(g)) {
                l.glyphs_.push_back({float(pen), 0, float(g.box_x), float(g.box_y), float(g.box_w), float(g.box_h), g.cell_x,
                                     g.cell_y, g.cell_w, g.cell_h});
                if (kept) l.laid_quads_ |= 1u << i;
            }
            if (kept) l.laid_text_[i] = c.unicode();
            pen += g.advance;
        }
    const double w = l.box_w_, h = l.box_h_;
    const double line = std::ceil(atlas->line_height());
    double x = 0;
    if (l.horizontal_ & Qt::AlignHCenter) x = (w - pen) / 2;
    else if (l.horizontal_ & Qt::AlignRight) x = w - pen;
    const double baseline = (h - line) / 2 + atlas->ascent();
    for (OverviewLabel::Glyph& g : l.glyphs_) {
        g.pen_x = float(g.pen_x + x);
        g.pen_y = float(baseline);
    }
    // Too wide a text is scaled into the box around its alignment point.
    const double text_width = std::max(1.0, pen);
    l.scale_ = text_width > w && w > 0 ? w / text_width : 1.0;
    const double ox = l.horizontal_ & Qt::AlignLeft ? 0 : l.horizontal_ & Qt::AlignRight ? w : w / 2;
    l.origin_ = QPointF(ox, h / 2);
    return true;
}

bool OverviewLabels::lay_out_in_place(OverviewLabel& l, QStringView text) {
    if (l.laid_length_ < 0 || text.size() != l.laid_length_ || !l.atlas_) return false;
    uix::GlyphAtlas* atlas = l.atlas_.get();
    // Each changed glyph is written as it is found. When one cannot be, the caller lays the whole
    // label out again, which writes every glyph anew, so what was written here is dropped.
    quint32 changed = 0;
    int glyph = 0;  // the glyph of character i
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool quad = l.laid_quads_ >> i & 1;
        if (const char16_t was = l.laid_text_[i], now = text[i].unicode(); was != now) {
            // Every pen stays only when the new glyph advances as far as the old one.
            const uix::GlyphAtlas::Cell before = atlas->cell(QChar(was)), g = atlas->cell(QChar(now));
            if (!quad || !has_quad(g) || g.advance != before.advance) return false;
            OverviewLabel::Glyph& out = l.glyphs_[size_t(glyph)];
            out.box_x = float(g.box_x), out.box_y = float(g.box_y), out.box_w = float(g.box_w), out.box_h = float(g.box_h);
            out.cell_x = g.cell_x, out.cell_y = g.cell_y, out.cell_w = g.cell_w, out.cell_h = g.cell_h;
            changed |= 1u << glyph;
        }
        if (quad) ++glyph;
    }
    l.changed_glyphs_ |= changed;
    std::copy(text.utf16(), text.utf16() + text.size(), l.laid_text_);
    return true;
}

void OverviewLabels::values_changed() {
    // A placing pending lays every label out anyway.
    if (!is_placed()) return;
    bool changed = false;
    for (size_t i = 0; i < watch_.size(); ++i) {
        // As lay_out compares, on the packed copy: a label whose text or colour changed is laid
        // out at the next frame.
        Watch& w = watch_[i];
        const OverviewElement* e = w.element;
        const bool shown = e && w.visible && !e->value_text().isEmpty();
        const quint32 serial = e ? e->text_serial() : 0;
        const QRgb rgb = w.element_color && e ? e->label_rgb() : w.color_rgb;
        if (shown == w.shown && serial == w.serial && rgb == w.rgb) continue;
        w.shown = shown;
        w.serial = serial;
        w.rgb = rgb;
        if (w.queued < 0) {
            w.queued = int(relaid_.size());
            relaid_.push_back({.watch = int(i)});
        }
        // The text as now (a label queued before takes the newer text).
        Relaid& r = relaid_[size_t(w.queued)];
        const QStringView text = e ? QStringView(e->value_text()) : QStringView();
        if (text.size() <= Relaid::ROOM) {
            r.length = quint16(text.size());
            std::copy_n(text.utf16(), text.size(), r.text);
        } else {
            r.length = quint16(Relaid::ROOM + 1);
        }
        changed = true;
    }
    if (!changed) return;
    labels_dirty_ = true;
    update();
}

QSGNode* OverviewLabels::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* node = static_cast<GlyphSheetNode*>(old);
    if (!node) {
        node = new GlyphSheetNode;
        dirty_ = true;
    }
    // The labels the passes found changed, laid out (the GUI thread waits while the frame syncs).
    std::vector<OverviewLabel*>& relaid = relaid_labels_;
    relaid.clear();
    for (const Relaid& r : relaid_) {
        Watch& watch = watch_[size_t(r.watch)];
        watch.queued = -1;
        Seen seen{.shown = watch.shown, .serial = watch.serial, .rgb = watch.rgb, .text = QStringView(r.text, r.length)};
        if (r.length > Relaid::ROOM) seen.text = QStringView(watch.element->value_text());
        if (lay_out(*watch.label, seen)) relaid.push_back(watch.label);
    }
    relaid_.clear();
    // A new sheet moves every label's cell: all runs are written again.
    if (!relaid.empty() && !sheet_current()) {
        make_sheet(false);
        dirty_ = true;
    }
    QQuickWindow* w = window();
    if (node->sheet != sheet_serial_ || !node->texture) {
        QSGTexture* texture = w && !sheet_.isNull() ? w->createTextureFromImage(sheet_) : nullptr;
        if (texture || !w) {
            delete node->texture;
            node->texture = texture;
            node->sheet = sheet_serial_;
            node->material.setTexture(texture);
            node->opaque.setTexture(texture);
            node->markDirty(QSGNode::DirtyMaterial);
            dirty_ = true;
        }
    }
    // Pens on whole device pixels where the layer is only moved into the scene; its transform is
    // worked out again only when the layer or an ancestor moved, turned or scaled.
    if (!scene_known_) {
        scene_transform_ = itemTransform(nullptr, nullptr);
        scene_known_ = true;
    }
    const QTransform& t = scene_transform_;
    const bool snap = t.m11() == 1 && t.m12() == 0 && t.m21() == 0 && t.m22() == 1 && t.m13() == 0 && t.m23() == 0 &&
                      t.m33() == 1;
    const double dpr = w ? w->effectiveDevicePixelRatio() : 1.0;
    const QPointF scene(t.dx(), t.dy());
    const QPointF fraction = snap ? QPointF(scene.x() * dpr - std::floor(scene.x() * dpr), scene.y() * dpr - std::floor(scene.y() * dpr))
                                  : QPointF();
    if (snap != synced_snap_ || fraction != synced_fraction_) dirty_ = true;
    synced_snap_ = snap;
    synced_fraction_ = fraction;
    if (!dirty_ && !labels_dirty_) return node;
    // A label laid out again writes its own run only, unless it outgrew the run: then, as after
    // a placing, a move or a new sheet, every run is laid out and written again.
    if (!dirty_)
        for (const OverviewLabel* l : relaid)
            if (l->run_dirty_ && int(l->glyphs_.size()) > l->run_room_) dirty_ = true;
    const bool all = dirty_;
    dirty_ = false;
    labels_dirty_ = false;

    QSGGeometry* geometry = node->geometry();
    if (all) {
        // Each label's run: its glyphs and room for two more, so that a longer number rarely
        // lays the runs out again.
        int quads = 0;
        for (OverviewPart* p : parts()) {
            auto* l = static_cast<OverviewLabel*>(p);
            l->run_first_ = quads;
            l->run_room_ = std::max(0, std::min(int(l->glyphs_.size()) + 2, MAX_QUADS - quads));
            l->run_used_ = 0;
            quads += l->run_room_;
        }
        if (quads > node->capacity) {
            node->capacity = quads;
            geometry->allocate(4 * node->capacity, 6 * node->capacity);
            quint16* idx = geometry->indexDataAsUShort();
            for (int i = 0; i < node->capacity; ++i) {
                const quint16 v = quint16(4 * i);
                const quint16 six[6] = {v, quint16(v + 1), quint16(v + 2), v, quint16(v + 2), quint16(v + 3)};
                std::copy(six, six + 6, idx + 6 * i);
            }
        }
        // Everything the runs do not cover draws nothing.
        std::memset(geometry->vertexData(), 0, size_t(geometry->vertexCount()) * size_t(geometry->sizeOfVertex()));
        node->used = quads;
    }
    const double sx = 1.0 / std::max(1, sheet_.width()), sy = 1.0 / std::max(1, sheet_.height());
    QSGGeometry::TexturedPoint2D* v = geometry->vertexDataAsTexturedPoint2D();
    last_written_labels_ = 0;
    last_written_glyphs_ = 0;
    // After a placing every label's run; else those laid out again.
    std::vector<OverviewLabel*> everyone;
    if (all) everyone = labels();
    for (OverviewLabel* l : all ? everyone : relaid) {
        if (!all && !l->run_dirty_) continue;
        l->run_dirty_ = false;
        ++last_written_labels_;
        // Only the glyphs changed in place, or the whole run.
        const quint32 changed = all ? ~0u : std::exchange(l->changed_glyphs_, 0u);
        if (all) l->changed_glyphs_ = 0;
        int written = 0;
        if (l->shown_ && l->sheet_y_ >= 0) {
            const double top = l->sheet_y_;
            const bool snapped = snap && l->scale_ == 1.0;
            // The label's own fraction of a device pixel in the scene.
            const QPointF at = scene + l->offset();
            const QPointF lf = snapped ? QPointF(at.x() * dpr - std::floor(at.x() * dpr), at.y() * dpr - std::floor(at.y() * dpr))
                                       : QPointF();
            const double s = l->scale_;
            const QPointF o = l->origin_;
            const bool whole = changed == ~0u;
            for (const OverviewLabel::Glyph& gl : l->glyphs_) {
                if (written == l->run_room_) break;
                if (!whole && (written >= 32 || !(changed >> written & 1))) {
                    ++written;  // as it was
                    continue;
                }
                QPointF pen(gl.pen_x, gl.pen_y);
                if (snapped) {
                    pen.setX((std::round(lf.x() + pen.x() * dpr) - lf.x()) / dpr);
                    pen.setY((std::round(lf.y() + pen.y() * dpr) - lf.y()) / dpr);
                }
                QRectF r = QRectF(gl.box_x, gl.box_y, gl.box_w, gl.box_h).translated(pen);
                if (s != 1.0) r = QRectF(o + (r.topLeft() - o) * s, r.size() * s);
                r.translate(l->offset());
                const double u0 = gl.cell_x * sx, v0 = (gl.cell_y + top) * sy;
                const double u1 = (gl.cell_x + gl.cell_w) * sx, v1 = (gl.cell_y + gl.cell_h + top) * sy;
                QSGGeometry::TexturedPoint2D* q = v + 4 * (l->run_first_ + written);
                q[0].set(float(r.left()), float(r.top()), float(u0), float(v0));
                q[1].set(float(r.right()), float(r.top()), float(u1), float(v0));
                q[2].set(float(r.right()), float(r.bottom()), float(u1), float(v1));
                q[3].set(float(r.left()), float(r.bottom()), float(u0), float(v1));
                ++written;
                ++last_written_glyphs_;
            }
        }
        // What the run held beyond these draws nothing.
        for (int i = written; i < l->run_used_; ++i)
            for (int k = 0; k < 4; ++k) v[4 * (l->run_first_ + i) + k].set(0, 0, 0, 0);
        l->run_used_ = written;
    }
    node->markDirty(QSGNode::DirtyGeometry);
    return node;
}

}  // namespace velmor::gauges
