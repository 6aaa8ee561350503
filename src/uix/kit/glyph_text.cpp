#include "uix/kit/glyph_text.h"
#include "uix/kit/shader_state.h"

#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGMaterial>
#include <QSGMaterialShader>
#include <QSGTextureMaterial>

#include <cmath>
#include <cstring>

namespace velmor::uix {

namespace {

// Exactly the same point (Qt's comparison is fuzzy, and out of line).
bool glyph_same(QPointF a, QPointF b) { return a.x() == b.x() && a.y() == b.y(); }

// std::round (halves away from zero) in line: every glyph's pen is rounded at each sync, and the
// library call costs more than the rounding. The fraction x - trunc(x) is exact, so the value
// is round's (a zero may come out unsigned, which draws the same).
inline double glyph_round(double x) {
    if (!(std::fabs(x) < 4503599627370496.0)) return std::round(x);  // 2^52: whole already (or NaN)
    const double t = double(static_cast<long long>(x));
    const double f = x - t;
    return f >= 0.5 ? t + 1 : f <= -0.5 ? t - 1 : t;
}

// Four vertices and two triangles a quad, for n quads (the vertices left to the caller).
void glyph_allocate_quads(QSGGeometry* geometry, int n) {
    geometry->allocate(4 * n, 6 * n);
    quint16* idx = geometry->indexDataAsUShort();
    for (int i = 0; i < n; ++i) {
        const quint16 v = quint16(4 * i);
        const quint16 six[6] = {v, quint16(v + 1), quint16(v + 2), v, quint16(v + 2), quint16(v + 3)};
        std::copy(six, six + 6, idx + 6 * i);
    }
}

}  // namespace

// ---- layout ----

void GlyphLayout::set_text(QStringView text, GlyphAtlas& atlas, const Box& box) {
    const size_t n = size_t(text.size());
    // The glyphs first (a value holds a few), for the advance that places them.
    const GlyphAtlas::Glyph* glyphs_of[32];
    std::vector<const GlyphAtlas::Glyph*> more;
    const GlyphAtlas::Glyph** glyphs = n <= 32 ? glyphs_of : (more.resize(n), more.data());
    // A glyph the atlas draws anew may move the ones it keeps in its table: every missing glyph
    // is added before any is read.
    for (size_t i = 0; i < n; ++i) (void)atlas.glyph(text[qsizetype(i)]);
    double advance = 0;
    for (size_t i = 0; i < n; ++i) {
        glyphs[i] = &atlas.glyph(text[qsizetype(i)]);
        advance += glyphs[i]->advance;
    }
    advance_ = advance;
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

    quads_.resize(n);
    if (n > slots_.size()) {
        slots_.resize(n);
        dirty_.resize(n, true);
    }
    double pen = 0;
    for (size_t i = 0; i < n; ++i) {
        Quad& q = quads_[i];
        q.c = text[qsizetype(i)];
        // The same sum as the pen advanced glyph by glyph, then moved into the box.
        q.pen = QPointF(pen, 0) + QPointF(x, baseline);
        q.box = glyphs[i]->box;
        q.cell = glyphs[i]->cell;
        pen += glyphs[i]->advance;
        if (!(slots_[i] == q)) {
            slots_[i] = q;
            dirty_[i] = true;
        }
    }
    static const Quad empty{};
    for (size_t i = n; i < slots_.size(); ++i)
        if (!(slots_[i] == empty)) {
            slots_[i] = empty;
            dirty_[i] = true;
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

template <class Put>
bool GlyphLayout::sync_slots(bool all, QSize atlas_size, QPointF scene, double dpr, bool snap, QPointF origin, Put put) {
    const int n = capacity();
    all = all || atlas_size != synced_atlas_size_ || snap != synced_snap_ || !glyph_same(origin, synced_origin_);
    // Only the fraction of a pixel matters to the rounding.
    const QPointF fraction = snap ? QPointF(scene.x() * dpr - std::floor(scene.x() * dpr),
                                            scene.y() * dpr - std::floor(scene.y() * dpr))
                                  : QPointF();
    if (snap && !glyph_same(fraction, synced_scene_)) all = true;
    synced_atlas_size_ = atlas_size;
    synced_scene_ = fraction;
    synced_snap_ = snap;
    synced_origin_ = origin;
    const double aw = std::max(1, atlas_size.width()), ah = std::max(1, atlas_size.height());
    const double fx = fraction.x(), fy = fraction.y();
    bool wrote = false;
    for (int i = 0; i < n; ++i) {
        if (!all && !dirty_[size_t(i)]) continue;
        dirty_[size_t(i)] = false;
        wrote = true;
        const Quad& s = slots_[size_t(i)];
        if (s.box.isEmpty() || s.cell.isEmpty()) {
            put(i, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f);
            continue;
        }
        double px = s.pen.x(), py = s.pen.y();
        if (snap) {
            // The pen on a whole device pixel of the scene.
            px = (glyph_round(fx + px * dpr) - fx) / dpr;
            py = (glyph_round(fy + py * dpr) - fy) / dpr;
        }
        const double left = s.box.x() + (px + origin.x()), top = s.box.y() + (py + origin.y());
        put(i, float(left), float(top), float(left + s.box.width()), float(top + s.box.height()),
            float(s.cell.x() / aw), float(s.cell.y() / ah), float((s.cell.x() + s.cell.width()) / aw),
            float((s.cell.y() + s.cell.height()) / ah));
    }
    return wrote;
}

bool GlyphLayout::sync(QSGGeometry* geometry, QSize atlas_size, QPointF scene, double dpr, bool snap, QPointF origin) {
    const int n = capacity();
    const bool all = geometry->vertexCount() != 4 * n;
    if (all) glyph_allocate_quads(geometry, n);
    Vertex* v = geometry->vertexDataAsTexturedPoint2D();
    return sync_slots(all, atlas_size, scene, dpr, snap, origin,
                      [v](int i, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1) {
                          Vertex* q = v + 4 * i;
                          q[0] = {x0, y0, u0, v0};
                          q[1] = {x1, y0, u1, v0};
                          q[2] = {x1, y1, u1, v1};
                          q[3] = {x0, y1, u0, v1};
                      });
}

bool GlyphLayout::sync(SlotQuads& quads, bool fresh, QSize atlas_size, QPointF scene, double dpr, bool snap, QPointF origin) {
    Q_ASSERT(capacity() <= UNIFORM_SLOTS);
    return sync_slots(fresh, atlas_size, scene, dpr, snap, origin,
                      [&quads](int i, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1) {
                          float* r = quads.rect[i];
                          float* t = quads.uv[i];
                          r[0] = x0, r[1] = y0, r[2] = x1, r[3] = y1;
                          t[0] = u0, t[1] = v0, t[2] = u1, t[3] = v1;
                      });
}

// ---- item ----

// A text's quads as uniforms over fixed vertices (glyph_slots.vert): a new text is a material
// change, which Qt's renderer takes without batching its blended nodes again, where a rewritten
// geometry in a blended batch makes it walk every blended batch of the window and batch them
// again before the frame. Never merged with other nodes (the quads are in the item's frame).
class GlyphSlotMaterial : public QSGMaterial {
public:
    GlyphSlotMaterial() {
        setFlag(Blending, true);
        setFlag(RequiresFullMatrix, true);
    }
    QSGMaterialType* type() const override {
        static QSGMaterialType t;
        return &t;
    }
    QSGMaterialShader* createShader(QSGRendererInterface::RenderMode) const override;
    // The renderer draws a batch of equal materials with the first one's uniforms: only texts
    // with the same quads are equal.
    int compare(const QSGMaterial* other) const override {
        const auto* o = static_cast<const GlyphSlotMaterial*>(other);
        if (texture != o->texture) return texture < o->texture ? -1 : 1;
        return std::memcmp(&quads, &o->quads, sizeof(quads));
    }

    QSGTexture* texture = nullptr;
    GlyphLayout::SlotQuads quads{};
};

static constexpr int GLYPH_SLOTS_UNIFORM_RECTS = 80;
static constexpr int GLYPH_SLOTS_UNIFORM_SIZE = GLYPH_SLOTS_UNIFORM_RECTS + int(sizeof(GlyphLayout::SlotQuads));

class GlyphSlotShader : public QSGMaterialShader {
public:
    GlyphSlotShader() {
        setShaderFileName(VertexStage, QStringLiteral(":/velmor/kit/shaders/glyph_slots.vert.qsb"));
        setShaderFileName(FragmentStage, QStringLiteral(":/velmor/kit/shaders/glyph_slots.frag.qsb"));
    }
    bool updateUniformData(RenderState& state, QSGMaterial* new_material, QSGMaterial*) override {
        QByteArray* buf = state.uniformData();
        Q_ASSERT(buf->size() >= GLYPH_SLOTS_UNIFORM_SIZE);
        const auto* m = static_cast<GlyphSlotMaterial*>(new_material);
        write_matrix_and_opacity(state, buf->data(), 64);
        // The buffer is the shader's, shared by every text it draws: each writes its own quads.
        std::memcpy(buf->data() + GLYPH_SLOTS_UNIFORM_RECTS, &m->quads, sizeof(m->quads));
        return true;
    }
    void updateSampledImage(RenderState& state, int binding, QSGTexture** texture, QSGMaterial* new_material,
                            QSGMaterial*) override {
        if (binding != 1) return;
        auto* m = static_cast<GlyphSlotMaterial*>(new_material);
        *texture = m->texture;
        if (*texture) (*texture)->commitTextureOperations(state.rhi(), state.resourceUpdateBatch());
    }
};

QSGMaterialShader* GlyphSlotMaterial::createShader(QSGRendererInterface::RenderMode) const { return new GlyphSlotShader; }

// The slot geometry's vertex: where the text may draw (the renderer's bounds of the node), and
// which corner of which slot it is.
struct GlyphSlotVertex {
    float x, y;
    float cx, cy, slot;
};

static const QSGGeometry::AttributeSet& glyph_slot_attributes() {
    static const QSGGeometry::Attribute attributes[] = {
        QSGGeometry::Attribute::createWithAttributeType(0, 2, QSGGeometry::FloatType, QSGGeometry::PositionAttribute),
        QSGGeometry::Attribute::createWithAttributeType(1, 3, QSGGeometry::FloatType, QSGGeometry::UnknownAttribute),
    };
    static const QSGGeometry::AttributeSet set = {2, int(sizeof(GlyphSlotVertex)), attributes};
    return set;
}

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
    GlyphSlotMaterial slot_material;
    // Drawn through slot_material (a text of at most GlyphLayout::UNIFORM_SLOTS glyphs that has
    // changed since it was first drawn), else from its vertices (a static label stays there,
    // merged with others of its atlas).
    bool slotted = false;
    bool drawn = false;
    // Where the slot geometry's vertices say the text draws (grown when a quad leaves it).
    QRectF bounds;
    // The atlas drawn, by its serial only: the node is deleted on the render thread, and an
    // atlas (its font) let go there could free font engines the GUI thread still counts on.
    // The item holds the atlas, and with it the texture, while the node draws it.
    quint64 atlas = 0;
    int generation = -1;
    QSGTexture* texture = nullptr;

    // Takes the way of drawing a text of n glyph slots; true when it changed (everything is
    // written again).
    bool draw_slots(bool by_slots) {
        if (by_slots == slotted) return false;
        slotted = by_slots;
        if (by_slots) {
            auto* g = new QSGGeometry(glyph_slot_attributes(), 0, 0, QSGGeometry::UnsignedShortType);
            g->setDrawingMode(QSGGeometry::DrawTriangles);
            setGeometry(g);
            setMaterial(&slot_material);
            setOpaqueMaterial(nullptr);
            slot_material.quads = {};
            bounds = QRectF();
        } else {
            setGeometry(GlyphLayout::make_geometry());
            setMaterial(&material);
            setOpaqueMaterial(&opaque);
        }
        markDirty(QSGNode::DirtyGeometry | QSGNode::DirtyMaterial);
        return true;
    }

    // Gives the slot geometry n slots whose vertices span at least the quads written.
    void fit_slots(int n) {
        QSGGeometry* g = geometry();
        QRectF extent;
        for (int i = 0; i < n; ++i) {
            const float* r = slot_material.quads.rect[i];
            if (r[2] > r[0] && r[3] > r[1]) extent |= QRectF(QPointF(r[0], r[1]), QPointF(r[2], r[3]));
        }
        const bool grow = !extent.isEmpty() && !bounds.contains(extent);
        if (g->vertexCount() == 4 * n && !grow) return;
        if (grow) {
            // Room for values of other widths, so that a changing value seldom rewrites them.
            const double m = std::max(4.0, extent.height());
            bounds = (bounds | extent).adjusted(-m, -m / 4, m, m / 4);
        }
        if (g->vertexCount() != 4 * n) glyph_allocate_quads(g, n);
        auto* v = static_cast<GlyphSlotVertex*>(g->vertexData());
        const float x0 = float(bounds.left()), y0 = float(bounds.top()), x1 = float(bounds.right()), y1 = float(bounds.bottom());
        for (int i = 0; i < n; ++i) {
            const float s = float(i);
            v[4 * i + 0] = {x0, y0, 0, 0, s};
            v[4 * i + 1] = {x1, y0, 1, 0, s};
            v[4 * i + 2] = {x1, y1, 1, 1, s};
            v[4 * i + 3] = {x0, y1, 0, 1, s};
        }
        markDirty(QSGNode::DirtyGeometry);
    }
};

namespace {

// Writes an ASCII text into held (its own buffer, kept when large enough) unless it holds it
// already; false for the same text or one that is not ASCII.
bool glyph_copy_ascii(QString& held, std::string_view text, bool* same) {
    *same = false;
    for (char c : text)
        if (uchar(c) >= 0x80) return false;
    const qsizetype n = qsizetype(text.size());
    if (held.size() == n) {
        const QChar* h = held.constData();
        qsizetype i = 0;
        while (i < n && h[i].unicode() == char16_t(uchar(text[size_t(i)]))) ++i;
        if (i == n) {
            *same = true;
            return true;
        }
    }
    held.resize(n);
    QChar* d = held.data();
    for (qsizetype i = 0; i < n; ++i) d[i] = QChar(char16_t(uchar(text[size_t(i)])));
    return true;
}

// The text copied into held's own buffer (no sharing, so the next copy reuses it).
void glyph_copy(QString& held, QStringView text) {
    held.resize(text.size());
    std::copy(text.begin(), text.end(), held.data());
}

}  // namespace

GlyphFeed::~GlyphFeed() {
    for (GlyphText* t : readers_) t->feed_ = nullptr;
}

void GlyphFeed::set_text(const QString& text) {
    if (text == text_) return;
    glyph_copy(text_, text);
    changed();
}

void GlyphFeed::set_utf8(std::string_view text) {
    bool same = false;
    if (!glyph_copy_ascii(text_, text, &same)) {
        const QString t = QString::fromUtf8(text.data(), qsizetype(text.size()));
        if (t == text_) return;
        text_ = t;
    } else if (same) {
        return;
    }
    changed();
}

void GlyphFeed::changed() {
    for (GlyphText* t : readers_) t->take_feed_text();
    emit textChanged();
}

GlyphText::GlyphText(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents);
    take_atlas();
}

GlyphText::~GlyphText() {
    if (feed_) std::erase(feed_->readers_, this);
    if (host_) host_->detach(this);
}

void GlyphText::set_text(const QString& text) {
    if (text == text_) return;
    text_ = text;
    relayout();
    emit textChanged();
}

void GlyphText::show(QStringView text) {
    if (text == QStringView(text_)) return;
    glyph_copy(text_, text);
    relayout();
    emit textChanged();
}

void GlyphText::take_feed_text() {
    if (feed_) show(feed_->text());
}

void GlyphText::set_feed(GlyphFeed* feed) {
    if (feed == feed_) return;
    if (feed_) std::erase(feed_->readers_, this);
    feed_ = feed;
    if (feed) {
        feed->readers_.push_back(this);
        show(feed->text());
    }
    emit feedChanged();
}

void GlyphText::set_host(GlyphHost* host) {
    if (host == host_) return;
    if (host_) host_->detach(this);
    host_ = host;
    if (host) host->attach(this);
    // Its own node (if any) is emptied at the next sync, or drawn again.
    update();
    emit hostChanged();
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
    box_.size = QSizeF(width(), height());
    const double advance = layout_.advance(), line = layout_.height();
    layout_.set_text(text_, *atlas_, box_);
    // The implicit size first: a width that follows it changes the box, laid out once more.
    if (layout_.advance() != advance || layout_.height() != line) setImplicitSize(layout_.advance(), layout_.height());
    if (box_.size.width() != width() || box_.size.height() != height()) {
        box_.size = QSizeF(width(), height());
        layout_.set_text(text_, *atlas_, box_);
    }
    if (host_) host_->text_changed(this, layout_.advance() != advance || layout_.height() != line);
    else update();
}

void GlyphText::geometryChange(const QRectF& now, const QRectF& before) {
    QQuickItem::geometryChange(now, before);
    if (now.size() != before.size() && now.size() != box_.size) relayout();
    // A move changes the pixel rounding (and a hosted text's place).
    else if (now.topLeft() != before.topLeft()) {
        if (host_) host_->text_changed(this, true);
        else update();
    }
}

void GlyphText::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickItem::itemChange(change, data);
    if (change == ItemSceneChange) update();
    if (host_ && (change == ItemVisibleHasChanged || change == ItemParentHasChanged)) host_->text_changed(this, true);
}

bool GlyphText::sync_node(GlyphTextNode* node, QQuickWindow* w, QPointF scene, double dpr, bool snap, QPointF origin) {
    // The window's upload is looked up only when the atlas or its image changed.
    QSGTexture* texture = node->texture;
    if (node->atlas != atlas_->serial() || node->generation != atlas_->generation()) {
        texture = atlas_->texture(w);
        node->generation = atlas_->generation();
    }
    const int n = layout_.capacity();
    const bool fresh = node->draw_slots(n <= GlyphLayout::UNIFORM_SLOTS &&
                                        (node->slotted || (node->drawn && layout_.has_changed_slots())));
    if (fresh || texture != node->texture || node->atlas != atlas_->serial()) {
        node->texture = texture;
        node->atlas = atlas_->serial();
        node->material.setTexture(texture);
        node->opaque.setTexture(texture);
        node->slot_material.texture = texture;
        node->markDirty(QSGNode::DirtyMaterial);
    }
    const QSize atlas_size = texture ? texture->textureSize() : QSize();
    if (node->slotted) {
        const bool grown = node->geometry()->vertexCount() != 4 * n;
        if (!layout_.sync(node->slot_material.quads, fresh || grown, atlas_size, scene, dpr, snap, origin)) return false;
        node->fit_slots(n);
        node->markDirty(QSGNode::DirtyMaterial);
        return true;
    }
    if (!layout_.sync(node->geometry(), atlas_size, scene, dpr, snap, origin)) return false;
    node->drawn = true;
    node->markDirty(QSGNode::DirtyGeometry);
    return true;
}


namespace {

// Whether t moves only (no turn, scale or projection).
bool glyph_only_moves(const QTransform& t) {
    return t.m11() == 1 && t.m12() == 0 && t.m21() == 0 && t.m22() == 1 && t.m13() == 0 && t.m23() == 0 && t.m33() == 1;
}

}  // namespace

QSGNode* GlyphText::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* node = static_cast<GlyphTextNode*>(old);
    if (host_) {
        // Its host draws it: its own node (from before the host) draws nothing.
        if (node && node->geometry()->vertexCount() > 0) {
            node->geometry()->allocate(0, 0);
            node->markDirty(QSGNode::DirtyGeometry);
        }
        return node;
    }
    if (text_.isEmpty() && !node) return nullptr;
    if (!node) node = new GlyphTextNode;
    QQuickWindow* w = window();
    // Pixel rounding where the item is only moved (not turned or scaled) into the scene; the
    // item's transform to the scene is worked out once (each mapToScene walks the parents).
    const QTransform t = itemTransform(nullptr, nullptr);
    const double dpr = w ? w->effectiveDevicePixelRatio() : 1.0;
    sync_node(node, w, QPointF(t.dx(), t.dy()), dpr, glyph_only_moves(t), QPointF());
    return node;
}

// ---- host ----

namespace {

// The host's nodes: one per text, in the texts' order, then what the subclass draws above them.
class GlyphHostNode : public QSGNode {
public:
    std::vector<GlyphTextNode*> texts;
    std::vector<QPointF> origins;
    QSGNode* above = nullptr;
    QQuickWindow* window = nullptr;  // its texts' textures are this window's
    QPointF scene{-1e9, -1e9};       // where the host sat in the scene at the last sync
    bool snap = false;
};

// Where text's origin sits in host's frame: the positions of the items between the text and the
// host's parent; false when the walk does not meet it or passes a turned or scaled item.
bool glyph_place_in(const QQuickItem* text, const QQuickItem* host, QPointF* at) {
    const QQuickItem* common = host->parentItem();
    QPointF p;
    for (const QQuickItem* i = text; i; i = i->parentItem()) {
        if (i == common) {
            *at = p - host->position();
            return true;
        }
        if (i->scale() != 1 || i->rotation() != 0) return false;
        p += i->position();
    }
    return false;
}

}  // namespace

GlyphHost::GlyphHost(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents); }

GlyphHost::~GlyphHost() {
    for (GlyphText* t : texts_) {
        t->host_ = nullptr;
        t->update();
    }
}

void GlyphHost::place_texts() {
    place_all_ = true;
    update();
}

void GlyphHost::attach(GlyphText* text) {
    texts_.push_back(text);
    dirty_.push_back(true);
    texts_changed_ = true;
    place_all_ = true;
    update();
}

void GlyphHost::detach(GlyphText* text) {
    const auto it = std::find(texts_.begin(), texts_.end(), text);
    if (it == texts_.end()) return;
    dirty_.erase(dirty_.begin() + (it - texts_.begin()));
    texts_.erase(it);
    texts_changed_ = true;
    update();
}

void GlyphHost::text_changed(GlyphText* text, bool moved) {
    if (moved) place_all_ = true;
    // The hosts of a look hold a few texts: a walk is cheaper than a map.
    for (size_t i = 0; i < texts_.size(); ++i)
        if (texts_[i] == text) dirty_[i] = true;
    update();
}

QSGNode* GlyphHost::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* root = static_cast<GlyphHostNode*>(old);
    if (!root) root = new GlyphHostNode;
    QQuickWindow* w = window();
    if (texts_changed_ || root->texts.size() != texts_.size()) {
        // The texts came or went: their nodes are made again (each rewritten whole).
        for (GlyphTextNode* n : root->texts) {
            root->removeChildNode(n);
            delete n;
        }
        root->texts.clear();
        for (size_t i = 0; i < texts_.size(); ++i) {
            auto* n = new GlyphTextNode;
            n->setFlag(QSGNode::OwnedByParent);
            if (root->above) root->insertChildNodeBefore(n, root->above);
            else root->appendChildNode(n);
            root->texts.push_back(n);
        }
        root->origins.assign(texts_.size(), QPointF());
        texts_changed_ = false;
        place_all_ = true;
    }
    const bool place = place_all_;
    place_all_ = false;
    const bool window_changed = root->window != w;
    root->window = w;
    // The host's place in the scene, once for all its texts: the sum of the positions up the
    // items when none of them turns or scales, else its whole transform.
    QPointF scene;
    bool snap = true;
    for (const QQuickItem* i = this; i; i = i->parentItem()) {
        if (i->scale() != 1 || i->rotation() != 0) {
            const QTransform t = itemTransform(nullptr, nullptr);
            snap = glyph_only_moves(t);
            scene = QPointF(t.dx(), t.dy());
            break;
        }
        scene += i->position();
    }
    const double dpr = w ? w->effectiveDevicePixelRatio() : 1.0;
    // The host's place in the scene decides the pixel rounding of every text.
    const bool moved = !glyph_same(scene, root->scene) || snap != root->snap;
    root->scene = scene;
    root->snap = snap;
    for (size_t i = 0; i < texts_.size(); ++i) {
        // A text whose layout and place stayed keeps its quads (an older atlas texture stays valid).
        if (!dirty_[i] && !place && !moved && !window_changed) continue;
        dirty_[i] = false;
        GlyphText* text = texts_[i];
        GlyphTextNode* node = root->texts[i];
        if (!text->isVisible() || (text->text_.isEmpty() && text->layout_.capacity() == 0)) {
            if (node->geometry()->vertexCount() > 0) {
                node->geometry()->allocate(0, 0);
                node->markDirty(QSGNode::DirtyGeometry);
            }
            continue;
        }
        if (place) {
            QPointF at;
            if (!glyph_place_in(text, this, &at)) at = mapFromItem(text, QPointF());
            root->origins[i] = at;
        }
        const QPointF at = root->origins[i];
        text->sync_node(node, w, scene + at, dpr, snap, at);
    }
    QSGNode* above = paint_above(root->above);
    if (above != root->above) {
        if (root->above) {
            root->removeChildNode(root->above);
            delete root->above;
        }
        root->above = above;
        if (above) root->appendChildNode(above);
    }
    return root;
}

}  // namespace velmor::uix
